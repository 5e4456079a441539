// The brake corrections this computer keeps: the maker's standard setup, and each pedal's own setup (written
// by the Mechanical Setup page).
import { readJson, writeText } from '../storage';
import { isBrakeCorrection, type BrakeCorrection } from './correction';

export const STANDARD_CORRECTION_KEY = 'vktStandardBrakeCorrection';
export const PEDAL_SETUPS_KEY = 'vktBrakeSetupByPedal';

export interface PedalBrakeSetup {
  config: Record<string, unknown>;
  correction: BrakeCorrection;
  taredAtRest: boolean;
  savedAt: string;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function storedStandardCorrection(): BrakeCorrection | null {
  const stored = readJson(STANDARD_CORRECTION_KEY);
  return isBrakeCorrection(stored) ? stored : null;
}

export function storeStandardCorrection(correction: BrakeCorrection): void {
  writeText(STANDARD_CORRECTION_KEY, JSON.stringify(correction));
}

function asSetup(value: unknown): PedalBrakeSetup | null {
  if (!isObject(value)) return null;
  const { config, correction, taredAtRest, savedAt } = value;
  if (!isObject(config) || !isBrakeCorrection(correction) || typeof taredAtRest !== 'boolean' || typeof savedAt !== 'string') return null;
  const spacerMm = config.spacerMm ?? 0;
  if (typeof spacerMm !== 'number' || !(spacerMm >= 0)) return null;
  return { config: { ...config, spacerMm }, correction, taredAtRest, savedAt };
}

export function storedPedalSetups(): Record<string, PedalBrakeSetup> {
  const stored = readJson(PEDAL_SETUPS_KEY);
  if (!isObject(stored)) return {};
  const setups: Record<string, PedalBrakeSetup> = {};
  for (const [pedalId, value] of Object.entries(stored)) {
    const setup = asSetup(value);
    if (setup) setups[pedalId] = setup;
  }
  return setups;
}

export function storedPedalSetup(pedalId: string | null): PedalBrakeSetup | null {
  return pedalId === null ? null : (storedPedalSetups()[pedalId] ?? null);
}

export function storePedalSetup(pedalId: string, setup: Omit<PedalBrakeSetup, 'savedAt'>, now = new Date()): PedalBrakeSetup {
  const saved = { ...setup, savedAt: now.toISOString() };
  writeText(PEDAL_SETUPS_KEY, JSON.stringify({ ...storedPedalSetups(), [pedalId]: saved }));
  return saved;
}
