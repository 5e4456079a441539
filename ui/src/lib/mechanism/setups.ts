import { readJson, removeKey, writeText } from '../storage';
import type { Config, Pedal } from './types';

// "My setups": three slots per pedal on this computer, and the presets file that carries them.
export const SLOT_NUMBERS = [1, 2, 3] as const;
const PREFIXES: Record<Pedal, string> = { brake: 'vktBetaBrake', clutch: 'vktBetaClutch', throttle: 'vktBetaThrottle' };
const FORMATS: Record<Pedal, string> = {
  brake: 'VKT Brake Configurator Presets',
  clutch: 'VKT Clutch Configurator Presets',
  throttle: 'VKT Throttle Configurator Presets',
};
export const INVALID_FILE = 'Invalid file';

export interface StoredSetup {
  name: string;
  settings: Config;
}

export const slotKey = (pedal: Pedal, slot: number) => `${PREFIXES[pedal]}Preset${slot}`;
export const presetsFileName = (pedal: Pedal) => `${PREFIXES[pedal]}Presets.json`;
export const defaultSlotName = (slot: number) => `Setup ${slot}`;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function asSetup(value: unknown): StoredSetup | null {
  if (!isObject(value) || !isObject(value.settings)) return null;
  return { name: typeof value.name === 'string' ? value.name : '', settings: value.settings };
}

export const readSlot = (pedal: Pedal, slot: number): StoredSetup | null => asSetup(readJson(slotKey(pedal, slot)));

// The name a slot shows: earlier versions stored "Preset {n}", and a blank name is the slot's default.
export function shownName(stored: StoredSetup | null, slot: number): string {
  const name = stored?.name.trim() ?? '';
  if (name === '' || name === `Preset ${slot}`) return defaultSlotName(slot);
  return stored?.name ?? defaultSlotName(slot);
}

export const writeSlot = (pedal: Pedal, slot: number, setup: StoredSetup) => writeText(slotKey(pedal, slot), JSON.stringify(setup));

// Renaming keeps the slot's settings; a slot not saved yet has nothing to rename (false).
export function renameSlot(pedal: Pedal, slot: number, name: string): boolean {
  const stored = readSlot(pedal, slot);
  if (!stored) return false;
  writeSlot(pedal, slot, { ...stored, name: name.trim() === '' ? defaultSlotName(slot) : name });
  return true;
}

export function presetsFile(pedal: Pedal): { format: string; version: 1; slots: (StoredSetup | null)[] } {
  return { format: FORMATS[pedal], version: 1, slots: SLOT_NUMBERS.map((slot) => readSlot(pedal, slot)) };
}

// The three slots a presets file holds, or "Invalid file" for a file of another pedal or another kind.
export function readPresetsFile(pedal: Pedal, text: string): { slots: (StoredSetup | null)[] } | { problem: string } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { problem: INVALID_FILE };
  }
  if (!isObject(parsed) || parsed.format !== FORMATS[pedal] || !Array.isArray(parsed.slots)) return { problem: INVALID_FILE };
  const slots = parsed.slots as unknown[];
  return { slots: SLOT_NUMBERS.map((_, index) => asSetup(slots[index])) };
}

// Replaces the three slots; a slot empty in the file is emptied here too.
export function importSlots(pedal: Pedal, slots: (StoredSetup | null)[]): void {
  SLOT_NUMBERS.forEach((slot, index) => {
    const setup = slots[index];
    if (setup) writeSlot(pedal, slot, setup);
    else removeKey(slotKey(pedal, slot));
  });
}
