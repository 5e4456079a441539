// The spring preload worked out from the brake sensor at rest: the springs press on the load cell with a
// force the model knows for the setup's preload, so the reading scales the preload by the same ratio.
import { COUNTS_PER_KG } from '../calibration/constants';

// Readings just below the zero are the load cell's noise around an unloaded sensor, not a negative force.
export const NOISE_BELOW_ZERO_KG = 0.2;

export type PreloadMeasurement =
  | { kind: 'impossible' }
  | { kind: 'negative'; sensorKg: number }
  | { kind: 'measured'; sensorKg: number; preloadN: number };

export function measuredPreload({
  average,
  zero,
  restSensorKg,
  setupPreloadN,
}: {
  average: number;
  zero: number;
  // The sensor force the model gives at rest for the setup's preload.
  restSensorKg: number;
  setupPreloadN: number;
}): PreloadMeasurement {
  if (!(setupPreloadN > 0) || !(restSensorKg > 0)) return { kind: 'impossible' };
  let sensorKg = (average - zero) / COUNTS_PER_KG;
  if (sensorKg < -NOISE_BELOW_ZERO_KG) return { kind: 'negative', sensorKg };
  if (sensorKg < 0) sensorKg = 0;
  return { kind: 'measured', sensorKg, preloadN: (sensorKg / restSensorKg) * setupPreloadN };
}

export interface PreloadLimits {
  min: number;
  max: number;
}

// The lowest preload the build allows: what the answer says can still be measured (build tolerances
// included), else its nominal minimum, else the slider's.
export function preloadLimits(summary: Record<string, unknown> | null | undefined, slider: { min: number; max: number }): PreloadLimits {
  const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
  const min = finite(summary?.minMeasuredPreloadN) ? summary.minMeasuredPreloadN : finite(summary?.minPreloadN) ? summary.minPreloadN : slider.min;
  return { min, max: slider.max };
}

export type PreloadCheck = { kind: 'tooHigh'; text: string } | { kind: 'tooLow'; text: string; use: number } | { kind: 'fine'; use: number };

const newtons = (value: number) => String(Math.round(value * 10) / 10);

export function checkPreload(preloadN: number, limits: PreloadLimits): PreloadCheck {
  if (preloadN > limits.max) {
    return {
      kind: 'tooHigh',
      text: `That is more than the ${newtons(limits.max)} N the preload can be set to. Check that the zero point was measured with the spring assembly removed.`,
    };
  }
  if (preloadN < limits.min) {
    return {
      kind: 'tooLow',
      use: limits.min,
      text: `That is less than the ${newtons(limits.min)} N this leverage and tie-rod allow, even allowing for build tolerances, so it will be set to ${newtons(limits.min)} N. Check that they match your pedal.`,
    };
  }
  return { kind: 'fine', use: preloadN };
}

export const IMPOSSIBLE_TEXT =
  "This setup's preload can't be worked out from the sensor while the preload slider is at 0. Move it up a little and try again.";
export const NEGATIVE_TEXT = 'The sensor reads less than its zero point. Measure the zero point again, with the spring assembly removed.';

// The value "Use it" puts on the slider: to the tenth of a newton shown, a raised value rounded up so that it
// stays at least the minimum, within the slider.
export function preloadToUse(check: Exclude<PreloadCheck, { kind: 'tooHigh' }>, slider: PreloadLimits): number {
  const tenths = check.kind === 'tooLow' ? Math.ceil(check.use * 10 - 1e-9) : Math.round(check.use * 10);
  return Math.min(slider.max, Math.max(slider.min, tenths / 10));
}
