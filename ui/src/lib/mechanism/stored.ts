import { readJson, readText, writeText } from '../storage';
import type { Config, Pedal } from './types';

export const sessionKey = (pedal: Pedal) => `vktBetaSession.${pedal}`;
export const referenceKey = (pedal: Pedal) => `vktBetaSession.${pedal}.reference`;
export const referenceRadiusKey = (pedal: Pedal) => `vktBetaSession.${pedal}.referenceRadius`;
export const TAB_KEY = 'vktBetaPedalTab';
export const TRAVEL_IN_MM_KEY = 'vktBetaTravelInMm';
export const SEE_THROUGH_KEY = 'vktBetaClutchSeeThroughBase';
export const LIVE_PREVIEW_KEY = 'vktBetaLivePreview';
const capitalised = (pedal: Pedal) => pedal[0]?.toUpperCase() + pedal.slice(1);
export const wideKey = (pedal: Pedal) => `vktBeta${capitalised(pedal)}WideMechanism`;

const sameKind = (stored: unknown, fallback: unknown) =>
  typeof fallback === 'number' ? typeof stored === 'number' && Number.isFinite(stored) : typeof stored === typeof fallback && stored !== null;

// The defaults with every field a stored configuration has in the same kind; anything else keeps its default.
export function fillDefaults(defaults: Config, stored: unknown): Config {
  const filled: Config = { ...defaults };
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return filled;
  for (const [field, fallback] of Object.entries(defaults)) {
    const value = (stored as Config)[field];
    if (sameKind(value, fallback)) filled[field] = value;
  }
  return filled;
}

export function readSession(pedal: Pedal, defaults: Config): { config: Config; travel: number } {
  const stored = readJson(sessionKey(pedal));
  const record = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  const travel = typeof record.travel === 'number' && Number.isFinite(record.travel) && record.travel >= 0 ? record.travel : 0;
  return { config: fillDefaults(defaults, record.config), travel };
}

export const writeSession = (pedal: Pedal, config: Config, travel: number) =>
  writeText(sessionKey(pedal), JSON.stringify({ config, travel }));

export const readSwitch = (key: string) => readText(key) === '1';
export const writeSwitch = (key: string, on: boolean) => writeText(key, on ? '1' : '0');

export function readTab(): Pedal {
  const stored = readText(TAB_KEY);
  return stored === 'brake' || stored === 'clutch' || stored === 'throttle' ? stored : 'throttle';
}

export function readReference(pedal: Pedal): { path: string; radiusMm: number | null } | null {
  const path = readText(referenceKey(pedal));
  if (!path) return null;
  const radius = Number(readText(referenceRadiusKey(pedal)));
  return { path, radiusMm: Number.isFinite(radius) && radius > 0 ? radius : null };
}

export function writeReference(pedal: Pedal, path: string, radiusMm: number | undefined): void {
  writeText(referenceKey(pedal), path);
  if (typeof radiusMm === 'number') writeText(referenceRadiusKey(pedal), String(radiusMm));
}
