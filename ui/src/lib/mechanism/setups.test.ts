import { beforeEach, describe, expect, test } from 'vitest';

import { importSlots, presetsFile, readPresetsFile, readSlot, renameSlot, shownName, slotKey, writeSlot } from './setups';

describe('My setups', () => {
  beforeEach(() => localStorage.clear());

  test.each([
    { stored: null, slot: 1, shown: 'Setup 1' },
    { stored: { name: 'Preset 2', settings: {} }, slot: 2, shown: 'Setup 2' },
    { stored: { name: 'Preset 2', settings: {} }, slot: 3, shown: 'Preset 2' },
    { stored: { name: '   ', settings: {} }, slot: 3, shown: 'Setup 3' },
    { stored: { name: 'Track day', settings: {} }, slot: 1, shown: 'Track day' },
  ])('slot $slot holding $stored shows "$shown"', ({ stored, slot, shown }) => expect(shownName(stored, slot)).toBe(shown));

  test('renaming keeps the settings, and a blank name becomes the default', () => {
    writeSlot('brake', 2, { name: 'Old', settings: { BJ: 40 } });
    renameSlot('brake', 2, '');
    expect(readSlot('brake', 2)).toEqual({ name: 'Setup 2', settings: { BJ: 40 } });
    renameSlot('brake', 3, 'Nothing saved');
    expect(localStorage.getItem(slotKey('brake', 3))).toBeNull();
  });

  test('export and import carry the three slots of one pedal, emptying what the file has empty', () => {
    writeSlot('clutch', 1, { name: 'Soft', settings: { adj: 8 } });
    writeSlot('clutch', 3, { name: 'Hard', settings: { adj: 14 } });
    const file = presetsFile('clutch');
    expect(file).toEqual({
      format: 'VKT Clutch Configurator Presets',
      version: 1,
      slots: [{ name: 'Soft', settings: { adj: 8 } }, null, { name: 'Hard', settings: { adj: 14 } }],
    });
    localStorage.setItem(slotKey('clutch', 2), JSON.stringify({ name: 'Gone', settings: { adj: 1 } }));
    const read = readPresetsFile('clutch', JSON.stringify({ ...file, slots: [null, file.slots[0], 'junk'] }));
    expect('slots' in read).toBe(true);
    if ('slots' in read) importSlots('clutch', read.slots);
    expect([1, 2, 3].map((slot) => readSlot('clutch', slot))).toEqual([null, { name: 'Soft', settings: { adj: 8 } }, null]);
  });

  test.each([
    { name: 'a brake presets file in the clutch view', text: JSON.stringify({ format: 'VKT Brake Configurator Presets', version: 1, slots: [] }) },
    { name: 'slots that are not a list', text: JSON.stringify({ format: 'VKT Clutch Configurator Presets', version: 1, slots: {} }) },
    { name: 'not JSON', text: 'VKT' },
    { name: 'a list', text: '[]' },
  ])('$name is "Invalid file"', ({ text }) => expect(readPresetsFile('clutch', text)).toEqual({ problem: 'Invalid file' }));
});
