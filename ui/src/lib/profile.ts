import type { CalibrationConfig, CurveSet } from '../bridge';
import { CURVE_POINTS } from './curves';
import { CHANNELS } from './pedal';

export type Curves = [number[], number[], number[]];

// One calibration and three curves, as stored in a preset slot. Curve index 0 is the clutch (ch1),
// 1 the brake (ch2), 2 the throttle (ch3).
export interface Profile {
  config: CalibrationConfig;
  curves: Curves;
}

// The pedal's curve report names channel 1 "accelerator" and channel 3 "clutch".
export function profileFromPedal(config: CalibrationConfig, curves: CurveSet): Profile {
  return { config: { ...config }, curves: [[...curves.accelerator], [...curves.brake], [...curves.clutch]] };
}

export function curveArgs(profile: Profile): { accelerator: number[]; brake: number[]; clutch: number[] } {
  return { accelerator: profile.curves[0], brake: profile.curves[1], clutch: profile.curves[2] };
}

export type ChannelField = 'offset' | 'scale';

export function channelValue(config: CalibrationConfig, channel: 0 | 1 | 2, field: ChannelField): number {
  return config[`ch${channel + 1}_${field}` as keyof CalibrationConfig];
}

export function withChannelValue(profile: Profile, channel: 0 | 1 | 2, field: ChannelField, value: number): Profile {
  return { ...profile, config: { ...profile.config, [`ch${channel + 1}_${field}`]: Math.round(value) } };
}

function curvesEqual(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((point, index) => point === b[index]);
}

function calibrationsEqual(a: CalibrationConfig, b: CalibrationConfig): boolean {
  return ([0, 1, 2] as const).every(
    (channel) =>
      channelValue(a, channel, 'offset') === channelValue(b, channel, 'offset') &&
      channelValue(a, channel, 'scale') === channelValue(b, channel, 'scale'),
  );
}

export function isDirty(edited: Profile | null, saved: Profile | null): boolean {
  if (!edited || !saved) return false;
  return !calibrationsEqual(edited.config, saved.config) || !edited.curves.every((curve, i) => curvesEqual(curve, saved.curves[i]!));
}

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

const isIntegerIn = (value: unknown, low: number, high: number) =>
  typeof value === 'number' && Number.isInteger(value) && value >= low && value <= high;

// Why the pedal would refuse or mangle one channel's calibration, or null. `offset` and `scale` are whatever
// a file or the editor holds, so anything may arrive.
export function calibrationProblem(offset: unknown, scale: unknown): string | null {
  if (!isIntegerIn(offset, INT32_MIN, INT32_MAX)) return `the start point (${String(offset)}) is not a sensor value.`;
  if (!isIntegerIn(scale, 1, INT32_MAX)) return 'the end point (100 %) must be above the start point (0 %).';
  return null;
}

export function curveProblem(curve: unknown): string | null {
  if (!Array.isArray(curve) || curve.length !== CURVE_POINTS) return `the curve must have ${CURVE_POINTS} points.`;
  if (!curve.every((point) => isIntegerIn(point, 0, 65535))) return "the curve's points must be whole numbers from 0 to 65,535.";
  return null;
}

// The first reason the pedal would refuse or mangle this profile, or null when it may be written.
export function profileProblem(profile: Profile): string | null {
  for (const channel of CHANNELS) {
    const problem = calibrationProblem(
      channelValue(profile.config, channel.index, 'offset'),
      channelValue(profile.config, channel.index, 'scale'),
    );
    if (problem) return `${channel.name}: ${problem}`;
  }
  for (const channel of CHANNELS) {
    const problem = curveProblem(profile.curves[channel.index]);
    if (problem) return `${channel.name}: ${problem}`;
  }
  return null;
}

// What the pedal did not keep after an apply, in the order the message lists it.
export function readBackProblems(
  written: Profile,
  read: Profile,
  slot: number,
  activeCalibration: number,
  activeCurve: number,
): string[] {
  const problems: string[] = [];
  if (!calibrationsEqual(written.config, read.config)) problems.push('the calibration');
  if (!written.curves.every((curve, i) => curvesEqual(curve, read.curves[i]!))) problems.push('the curves');
  if (activeCalibration !== slot) problems.push(`the active profile (it is on ${activeCalibration})`);
  if (activeCurve !== slot) {
    problems.push(`the active curve (it is on ${activeCurve === 0 ? 'the linear curve' : activeCurve})`);
  }
  return problems;
}

export function readBackMessage(problems: string[], slot: number, editsKept: boolean): string {
  const advice = editsKept ? 'Your changes are still here: check them and apply again.' : `Load P${slot} again to check it.`;
  return `The pedal didn't keep ${problems.join(', ')} for profile ${slot}. ${advice}`;
}
