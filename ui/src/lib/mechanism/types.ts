// The configurator server's mechanism documents, as far as the Mechanical Setup page reads them. Every member
// is checked where it is used: an answer from another model version may lack some of them.

export type Pedal = 'throttle' | 'brake' | 'clutch';
export const PEDALS: readonly Pedal[] = ['throttle', 'brake', 'clutch'];

export type Config = Record<string, unknown>;
export type Transform = number[] | string;

export interface Frame {
  travelDeg: number;
  footKgf?: number;
  springForceN?: number;
  compressionMm?: number;
  clearanceMm?: number | null;
  flags?: Partial<Record<FlagName, boolean>>;
  render?: Record<string, Transform> | null;
  [key: string]: unknown;
}

export type FlagName = 'validGeometry' | 'clearanceSafe' | 'atMechanicalLimit' | 'springSafe' | 'loadCellSafe' | 'springOverload';

export interface SolveAnswer {
  config: Config;
  modelVersion?: string;
  validGeometry?: boolean;
  reason?: string;
  frames: Frame[];
  staticRender?: Record<string, Transform>;
  travel?: { limitDeg?: number; footRadiusMm?: number; sliderGradient?: unknown };
  chart?: { safePath?: string; dangerPath?: string; allPath?: string };
  summary?: Record<string, unknown> | null;
  sliderReach?: Record<string, { min: number; max: number }>;
  editResult?: { message?: string | null; changed?: boolean; nextPhase?: string | null } | null;
}

export interface SliderDescription {
  label: string;
  hint?: string;
  min: number;
  max: number;
  step: number;
  unit?: string;
  warnBelow?: number;
}

export interface OptionDescription {
  label: string;
  hint?: string;
  values: { value: unknown; label: string }[];
}

export interface PedalDescription {
  defaults: Config;
  sliders: Record<string, SliderDescription>;
  options: Record<string, OptionDescription>;
  presets: { id: string; label: string; config?: Config }[];
  tuneActions: { id: string; label: string }[];
  tuneHint?: string;
  chart: { xMaxDeg: number; yTicksKgf: number[] };
}

export type Edit = { type: 'set'; field: string; value: unknown } | { type: 'tune'; action: string; phase?: string };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function isSolveAnswer(value: unknown): value is SolveAnswer {
  return (
    isObject(value) &&
    isObject(value.config) &&
    Array.isArray(value.frames) &&
    value.frames.every((frame) => isObject(frame) && typeof frame.travelDeg === 'number')
  );
}

// The description of one pedal from "meta", or null when the server does not describe it usably.
export function pedalDescription(pedals: Record<string, unknown>, pedal: Pedal): PedalDescription | null {
  const found = pedals[pedal];
  if (!isObject(found) || !isObject(found.defaults) || !isObject(found.chart)) return null;
  const chart = found.chart;
  const ticks = Array.isArray(chart.yTicksKgf) ? chart.yTicksKgf.filter((tick): tick is number => typeof tick === 'number') : [];
  if (typeof chart.xMaxDeg !== 'number' || !(chart.xMaxDeg > 0) || ticks.length === 0) return null;
  const sliders: Record<string, SliderDescription> = {};
  for (const [field, slider] of Object.entries(isObject(found.sliders) ? found.sliders : {})) {
    if (isObject(slider) && typeof slider.min === 'number' && typeof slider.max === 'number' && typeof slider.step === 'number') {
      sliders[field] = { ...(slider as unknown as SliderDescription), label: typeof slider.label === 'string' ? slider.label : field };
    }
  }
  const options: Record<string, OptionDescription> = {};
  for (const [field, option] of Object.entries(isObject(found.options) ? found.options : {})) {
    if (isObject(option) && Array.isArray(option.values)) options[field] = option as unknown as OptionDescription;
  }
  const list = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value.filter(isObject) as T[]) : []);
  return {
    defaults: found.defaults,
    sliders,
    options,
    presets: list(found.presets),
    tuneActions: list(found.tuneActions),
    ...(typeof found.tuneHint === 'string' ? { tuneHint: found.tuneHint } : {}),
    chart: { xMaxDeg: chart.xMaxDeg, yTicksKgf: ticks },
  };
}
