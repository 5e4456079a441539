import type { Frame, Pedal, SolveAnswer } from './types';

export const CHART_WIDTH = 620;
export const CHART_HEIGHT = 520;
export const CHART_LEFT = 58;
export const CHART_RIGHT = 600;
export const CHART_BOTTOM = 470;
export const CHART_SPAN = 448;
export const TRAVEL_STEP_DEG = 0.05;

const MISSING = '—';
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export const degToMm = (deg: number, radiusMm: number) => (deg * Math.PI * radiusMm) / 180;

export function travelText(deg: number, radiusMm: unknown): string {
  const degrees = `${deg.toFixed(1)}°`;
  return isNumber(radiusMm) && radiusMm > 0 ? `${degrees} · ${degToMm(deg, radiusMm).toFixed(1)} mm` : degrees;
}

// The travel slider's own value: in millimetres at the foot when asked for and the radius is known, else degrees.
export function travelSliderText(deg: number, radiusMm: unknown, inMm: boolean): string {
  return inMm && isNumber(radiusMm) && radiusMm > 0 ? `${degToMm(deg, radiusMm).toFixed(1)} mm` : `${deg.toFixed(1)}°`;
}

export const chartX = (deg: number, xMaxDeg: number) => CHART_LEFT + (deg / xMaxDeg) * (CHART_RIGHT - CHART_LEFT);
export const chartY = (kgf: number, topKgf: number) => CHART_BOTTOM - (kgf / topKgf) * CHART_SPAN;

export type Tone = 'normal' | 'danger' | 'ok';
export interface Metric {
  id: string;
  label: string;
  value: string;
  tone: Tone;
  status?: { text: string; tone: Tone };
}

// Why the answer's geometry can't be built, or null when it can: the drawing, the chart and the travel's
// status all say it.
export function geometryProblem(answer: SolveAnswer | null): string | null {
  if (answer?.validGeometry !== false) return null;
  return typeof answer.reason === 'string' && answer.reason !== '' ? answer.reason : 'This setup can’t be built.';
}

// The travel status of a frame: the first problem its flags show, in the order a builder would look for them.
export function travelStatus(pedal: Pedal, frame: Frame | null, answer: SolveAnswer | null): { text: string; tone: Tone } {
  // An answer without a valid geometry has no frames whose flags could tell.
  const problem = geometryProblem(answer);
  if (problem) return { text: problem, tone: 'danger' };
  const flags = frame?.flags ?? {};
  if (pedal === 'brake') {
    if (flags.validGeometry === false) return { text: 'Linkage geometry limit reached', tone: 'danger' };
    if (flags.clearanceSafe === false) return { text: 'Spring & bell-crank collision', tone: 'danger' };
    if (flags.atMechanicalLimit === true) return { text: 'Bell-crank travel collision', tone: 'danger' };
    if (flags.springOverload === true) return { text: 'Blue-spring force overload', tone: 'danger' };
    if (flags.loadCellSafe === false) return { text: 'Load-cell force limit', tone: 'danger' };
    return { text: 'Valid geometry', tone: 'ok' };
  }
  if (pedal === 'clutch') {
    if (answer?.summary?.tieRodCollision === true) return { text: 'Possible tie-rod collision', tone: 'danger' };
    return { text: 'Valid geometry', tone: 'ok' };
  }
  return { text: 'Valid geometry', tone: 'ok' };
}

export function metrics(pedal: Pedal, frame: Frame | null, answer: SolveAnswer | null, radiusMm: unknown): Metric[] {
  const flags = frame?.flags ?? {};
  const overloaded = flags.springOverload === true;
  const footDanger = flags.springSafe === false || (pedal !== 'brake' && overloaded);
  const list: Metric[] = [
    {
      id: 'foot',
      label: 'Foot force at current angle',
      value: isNumber(frame?.footKgf) ? `${frame.footKgf.toFixed(1)} kgf` : MISSING,
      tone: footDanger ? 'danger' : 'normal',
    },
    {
      id: 'spring',
      label: 'Spring force',
      value: isNumber(frame?.springForceN) ? `${Math.round(frame.springForceN)} N` : MISSING,
      tone: 'normal',
    },
    {
      id: 'travel',
      label: 'Pedal travel',
      value: frame ? travelText(frame.travelDeg, radiusMm) : MISSING,
      tone: 'normal',
      status: travelStatus(pedal, frame, answer),
    },
  ];
  if (pedal === 'brake') {
    // The frame's own gap when the server gives one per frame, else the narrowest gap of the sweep.
    const clearance = isNumber(frame?.clearanceMm) ? frame.clearanceMm : answer?.summary?.clearanceGapMm;
    list.push({
      id: 'clearance',
      label: 'Tie-rod clearance',
      value: isNumber(clearance) ? `${clearance.toFixed(2)} mm` : MISSING,
      tone: flags.clearanceSafe === false ? 'danger' : 'normal',
    });
  } else {
    list.push({
      id: 'compression',
      label: 'Spring compression',
      value: isNumber(frame?.compressionMm) ? `${frame.compressionMm.toFixed(1)} mm` : MISSING,
      tone: overloaded ? 'danger' : 'normal',
      ...(overloaded ? { status: { text: 'Spring force overload', tone: 'danger' as Tone } } : {}),
    });
  }
  return list;
}

const travelLabel = (deg: number) => `${deg.toFixed(1)}°`;

// The chart's badge: where the brake's pad gap closes (and the spacers firm up), or the clutch's peak.
// The pad gap reads as closed once the shown travel has passed where it closes.
export function chartBadge(pedal: Pedal, answer: SolveAnswer | null, fitted: { ptd?: unknown }, travelDeg: number): string | null {
  const summary = answer?.summary;
  if (!summary) return null;
  if (pedal === 'clutch') {
    const peak = summary.peak as { footKgf?: unknown; travelDeg?: unknown } | undefined;
    return isNumber(peak?.footKgf) && isNumber(peak.travelDeg) ? `Peak ${peak.footKgf.toFixed(1)} kgf @ ${travelLabel(peak.travelDeg)}` : null;
  }
  if (pedal !== 'brake') return null;
  const limit = answer?.travel?.limitDeg;
  const end = summary.ptdEndDeg;
  let text: string;
  if (fitted.ptd === false) text = 'No pad gap stage';
  else if (!isNumber(end) || (isNumber(limit) && end > limit)) text = 'Pad gap stays open';
  else if (travelDeg >= end) text = `Pad gap closed at ${travelLabel(end)}`;
  else text = `Pad gap closes at ~${travelLabel(end)}`;
  const firm = summary.spacerFirm as { travelDeg?: unknown } | null | undefined;
  if (firm && isNumber(firm.travelDeg)) text += ` · firm at ~${travelLabel(firm.travelDeg)}`;
  return text;
}
