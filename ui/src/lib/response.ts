// The pedal's input response (its converters' filter) and its reading reference, as the System page shows
// them.
import type { InputResponse } from '../bridge';
import { withThousands } from './output';

export interface ResponsePreset {
  id: number;
  name: string;
  summary: string;
  updatesPerSecond: number;
  delay: string;
  filterOrder: number;
  filterFs: number;
}

export const RESPONSE_PRESETS: readonly ResponsePreset[] = [
  {
    id: 0,
    name: 'Fast',
    summary: 'The lowest delay, for when every millisecond counts. A little more jitter while the pedal rests.',
    updatesPerSecond: 1000,
    delay: '~2-3 ms',
    filterOrder: 4,
    filterFs: 1,
  },
  {
    id: 1,
    name: 'Balanced',
    summary: 'Low delay and a steady signal. Recommended for most drivers.',
    updatesPerSecond: 720,
    delay: '~4 ms',
    filterOrder: 4,
    filterFs: 2,
  },
  {
    id: 2,
    name: 'Smooth',
    summary: 'The steadiest signal, with the filter of earlier firmware. For rigs where the inputs look nervous.',
    updatesPerSecond: 160,
    delay: '~10-15 ms',
    filterOrder: 3,
    filterFs: 13,
  },
];

export const CUSTOM_PRESET = 255;

export function presetName(id: number): string {
  if (id === CUSTOM_PRESET) return 'Custom';
  return RESPONSE_PRESETS.find((preset) => preset.id === id)?.name ?? `Unknown (${id})`;
}

export function presetFacts(preset: ResponsePreset): string {
  return `~${withThousands(preset.updatesPerSecond)} updates/s · ${preset.delay} delay`;
}

export function customResponseText(response: InputResponse): string {
  const [clutch, brake, throttle] = response.average;
  return `Your pedals use a custom response: sinc${response.filterOrder} FS ${response.filterFs}, average ${clutch} / ${brake} / ${throttle} (clutch / brake / throttle).`;
}

// What is written to choose a preset.
export function responseFor(preset: ResponsePreset): InputResponse {
  return { preset: preset.id, filterOrder: preset.filterOrder, filterFs: preset.filterFs, average: [4, 4, 4] };
}

// Presets compare by id alone; two custom responses by their filter and averages too.
export function sameResponse(a: InputResponse, b: InputResponse): boolean {
  if (a.preset !== b.preset) return false;
  if (a.preset !== CUSTOM_PRESET) return true;
  return a.filterOrder === b.filterOrder && a.filterFs === b.filterFs && a.average.every((value, i) => value === b.average[i]);
}

const REFERENCE_STATES = ['not measured yet', "not needed (1.1.0's filter)", 'measured', 'bench values'];

export function referenceStateText(state: number): string {
  return REFERENCE_STATES[state] ?? `unknown (${state})`;
}

// The pedal may still measure its reference (0) or runs on bench values (3): asked again every 5 s.
export const REFERENCE_POLL_MS = 5000;
export const keepAskingForReference = (state: number) => state === 0 || state === 3;

export function referenceDebugText(state: number, offsets: readonly number[]): string {
  const [clutch, brake, throttle] = offsets;
  return `State ${state} (${referenceStateText(state)}), offsets Clutch ${clutch} / Brake ${brake} / Throttle ${throttle}`;
}
