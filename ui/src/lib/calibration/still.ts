// A still measurement: the readings of one channel over a short window, and whether they held still.
import { COUNTS_PER_KG, MINIMUM_SAMPLES, STILL_LIMIT } from './constants';

export interface StillResult {
  average: number;
  // Largest minus smallest reading.
  spread: number;
  // Population standard deviation.
  deviation: number;
  samples: number;
  tooFew: boolean;
  still: boolean;
}

export function stillResult(readings: readonly number[]): StillResult {
  const samples = readings.length;
  if (samples === 0) return { average: 0, spread: 0, deviation: 0, samples, tooFew: true, still: false };
  const average = readings.reduce((sum, value) => sum + value, 0) / samples;
  const variance = readings.reduce((sum, value) => sum + (value - average) ** 2, 0) / samples;
  const spread = Math.max(...readings) - Math.min(...readings);
  const tooFew = samples < MINIMUM_SAMPLES;
  return { average, spread, deviation: Math.sqrt(variance), samples, tooFew, still: !tooFew && spread <= STILL_LIMIT };
}

const kg = (counts: number) => (counts / COUNTS_PER_KG).toFixed(2);

// What went wrong, in the user's words, or null for a good measurement. `stillNeeded` false accepts a moving
// reading (the wizard's brake slack, which is measured under a resting foot).
export function stillProblem(result: StillResult, stillNeeded = true): string | null {
  if (result.tooFew) return 'The pedal sent too few readings. Check that it is connected, then try again.';
  if (stillNeeded && !result.still) {
    return `The reading moved by ${kg(result.spread)} kg while measuring (at most ${kg(STILL_LIMIT)} kg is allowed). Keep the pedal still and try again.`;
  }
  return null;
}

// The start point a measurement gives: for the brake three deviations above the average, so that the load
// cell's noise at rest stays below 0 %; for clutch and throttle the average.
export function minFromMeasurement(result: StillResult, brake: boolean): number {
  return Math.round(result.average + (brake ? 3 * result.deviation : 0));
}
