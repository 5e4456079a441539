// The Travel Analyzer's arithmetic: where a reading lands on the "Mapping Capture" plot (throttle travel
// across, brake force up), when a capture records a point, and the five saved overlays as they are stored.
import { COUNTS_PER_KG } from './calibration/constants';

export interface PlotPoint {
  x: number; // throttle travel, %
  yKg: number; // brake sensor force, kg
}

export function throttleTravel(raw: number, offset: number, scale: number): number {
  if (scale === 0) return 0;
  return Math.min(1, Math.max(0, (raw - offset) / scale)) * 100;
}

export function sensorKg(raw: number, zero: number): number {
  return Math.max(0, (raw - zero) / COUNTS_PER_KG);
}

// The force the y axis shows for a sensor force: foot force with a conversion, else the sensor's kg.
export type AxisForce = (kg: number) => number;

export interface ForceAxis {
  bottom: number;
  top: number;
  labels: string[]; // at 0, 25, 50, 75 and 100 % of the span, bottom first
}

// From the force at the brake's start point to the force at its end point.
export function forceAxis(brakeOffset: number, brakeScale: number, zero: number, force: AxisForce): ForceAxis {
  const bottom = Math.max(0, force((brakeOffset - zero) / COUNTS_PER_KG));
  const top = Math.max(0, force((brakeOffset + brakeScale - zero) / COUNTS_PER_KG));
  const labels = [0, 0.25, 0.5, 0.75, 1].map((share) => (bottom + (top - bottom) * share).toFixed(1));
  return { bottom, top, labels };
}

// Height above the plot's bottom in % of its height (at the bottom when the span is not positive).
export function heightOf(yKg: number, axis: ForceAxis, force: AxisForce): number {
  const span = axis.top - axis.bottom;
  return span > 0 ? ((force(yKg) - axis.bottom) / span) * 100 : 0;
}

export const MIN_POINT_DISTANCE = 0.5;

// A capture keeps a point that lies more than 0.5 (in % and kg) from the last one it kept.
export function farEnough(last: PlotPoint | undefined, point: PlotPoint): boolean {
  return !last || Math.hypot(point.x - last.x, point.yKg - last.yKg) > MIN_POINT_DISTANCE;
}

export const SAVED_PLOTS_KEY = 'vkt_saved_plots';
export const SLOT_COUNT = 5;
export const PLOT_COLORS = ['#3b82f6', '#10b981', '#f59e0b', '#ec4899', '#8b5cf6', '#ef4444', '#06b6d4'] as const;
// The counts per kilogram that older versions stored their plots in when they named none.
const OLD_COUNTS_PER_KG = 18142;

export interface SavedPlot {
  name: string;
  color: string;
  points: PlotPoint[];
  visible: boolean;
  countsPerKg: number;
}

export type Slots = (SavedPlot | null)[];

export const emptySlots = (): Slots => Array.from({ length: SLOT_COUNT }, () => null);

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function asPlot(value: unknown): SavedPlot | null {
  if (!isObject(value)) return null;
  const { name, color, points, visible, countsPerKg } = value;
  if (typeof name !== 'string' || typeof color !== 'string' || typeof visible !== 'boolean') return null;
  if (!Array.isArray(points) || !points.every((p) => isObject(p) && isNumber(p.x) && isNumber(p.yKg))) return null;
  if (countsPerKg !== undefined && !(isNumber(countsPerKg) && countsPerKg > 0)) return null;
  const counts = countsPerKg ?? OLD_COUNTS_PER_KG;
  const factor = counts === COUNTS_PER_KG ? 1 : counts / COUNTS_PER_KG;
  return {
    name,
    color,
    visible,
    points: (points as PlotPoint[]).map((p) => ({ x: p.x, yKg: p.yKg * factor })),
    countsPerKg: COUNTS_PER_KG,
  };
}

// The saved slots from their stored text; `problem` is the line to log when the text could not be used.
export function parseSavedPlots(text: string | null): { slots: Slots; problem: string | null } {
  if (text === null) return { slots: emptySlots(), problem: null };
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return { slots: emptySlots(), problem: 'Failed to parse saved plots from local storage.' };
  }
  if (!Array.isArray(stored)) return { slots: emptySlots(), problem: null };
  const oldFormat = stored.some((slot) => {
    if (!isObject(slot) || !Array.isArray(slot.points) || slot.points.length === 0) return false;
    const first: unknown = slot.points[0];
    return !isObject(first) || first.yKg === undefined;
  });
  if (oldFormat) return { slots: emptySlots(), problem: 'Old plot format detected. Clearing saved plots to adopt absolute kg structure.' };
  const slots = emptySlots().map((_, i) => asPlot(stored[i]));
  return { slots, problem: null };
}
