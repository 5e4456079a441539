// Brake zeros this computer remembers, per pedal identifier (for firmware that can't store its own, and as
// a copy of what the pedal holds).
import { readJson, readText, removeKey, writeText } from './storage';

export const BRAKE_ZEROS_KEY = 'vkt_brake_zero_by_pedal';
// The single brake zero of older app versions, moved to the first pedal seen with an identifier.
export const OLD_BRAKE_ZERO_KEY = 'vkt_brake_zero';

export const isValidBrakeZero = (value: unknown): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 16777215;

export function storedBrakeZeros(): Record<string, number> {
  const stored = readJson(BRAKE_ZEROS_KEY);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
  const zeros: Record<string, number> = {};
  for (const [pedalId, zero] of Object.entries(stored)) if (isValidBrakeZero(zero)) zeros[pedalId] = zero;
  return zeros;
}

export function storedBrakeZero(pedalId: string | null): number | null {
  return pedalId === null ? null : (storedBrakeZeros()[pedalId] ?? null);
}

export function storeBrakeZero(pedalId: string, zero: number): void {
  writeText(BRAKE_ZEROS_KEY, JSON.stringify({ ...storedBrakeZeros(), [pedalId]: zero }));
}

// Takes the older single zero out of storage: its value, or null when there was none or it was not a zero.
export function takeOldBrakeZero(): number | null {
  const text = readText(OLD_BRAKE_ZERO_KEY);
  if (text === null) return null;
  removeKey(OLD_BRAKE_ZERO_KEY);
  const value = /^\d+$/.test(text.trim()) ? Number(text.trim()) : NaN;
  return isValidBrakeZero(value) ? value : null;
}
