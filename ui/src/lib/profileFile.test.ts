import { describe, expect, it } from 'vitest';

import { calibration } from '../test/fakePedal';
import {
  buildProfileFile,
  curvesProfileFile,
  EXPORT_DEFAULTS,
  importDefaults,
  NOT_A_PROFILE,
  NOT_JSON,
  originNote,
  profileFileName,
  profileFileText,
  readProfileFile,
  STANDARD_NOTE,
  withImport,
  type ImportedProfile,
  type PartChoice,
} from './profileFile';
import type { Profile } from './profile';

const linear = Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));
const bent = linear.map((point, i) => (i === 8 ? 20000 : point));
const profile = (): Profile => ({ config: calibration(), curves: [linear, bent, linear] });
const about = { profileName: 'Wet Track', createdAt: '2026-03-01T10:00:00.000Z', pedalUid: '0A1B2C', firmware: '1.2.0' };
const everything: PartChoice = { curves: [true, true, true], calibrations: [true, true, true] };

const imported = (text: string): ImportedProfile => {
  const result = readProfileFile(text);
  if (!('profile' in result)) throw new Error(result.refused);
  return result.profile;
};

describe('writing a profile file', () => {
  it('writes the chosen parts under the channel names, two-space indented', () => {
    const choice: PartChoice = { curves: [false, true, true], calibrations: [false, true, false] };
    const text = profileFileText(buildProfileFile(profile(), choice, about));
    expect(text).toContain('\n  "metadata": {\n    "fileVersion": 1,');
    const file = JSON.parse(text) as Record<string, unknown>;
    expect(Object.keys(file)).toEqual(['metadata', 'type', 'software', 'hardware']);
    expect(file).toEqual({
      metadata: { fileVersion: 1, createdAt: about.createdAt, generator: 'Vektorik Configurator', profileName: 'Wet Track', pedalUid: '0A1B2C', firmware: '1.2.0' },
      type: 'vkt_profile',
      software: {
        clutch: {},
        brake: { curve: bent, calibration: { offset: calibration().ch2_offset, scale: calibration().ch2_scale } },
        throttle: { curve: linear },
      },
      hardware: {},
    });
  });

  it.each([
    { name: 'no calibration ticked', choice: EXPORT_DEFAULTS, pedalUid: '0A1B2C', expected: {} },
    { name: 'the pedal unknown', choice: everything, pedalUid: null, expected: {} },
    { name: 'a calibration of a known pedal', choice: everything, pedalUid: '0A1B2C', expected: { pedalUid: '0A1B2C', firmware: '1.2.0' } },
  ])('names the pedal only for calibrations of a known pedal: $name', ({ choice, pedalUid, expected }) => {
    const { metadata } = buildProfileFile(profile(), choice, { ...about, pedalUid });
    expect({ pedalUid: metadata.pedalUid, firmware: metadata.firmware }).toEqual({ pedalUid: undefined, firmware: undefined, ...expected });
  });

  it.each([
    ['Profile 3', 'PROFILE_3.vkt'],
    ['Track  Day\tWet', 'TRACK_DAY_WET.vkt'],
    ['Ölwechsel', 'ÖLWECHSEL.vkt'],
  ])('suggests %j as %j', (name, file) => expect(profileFileName(name)).toBe(file));

  it('reads back what it wrote', () => {
    const read = imported(profileFileText(buildProfileFile(profile(), everything, about)));
    expect(read.curves).toEqual([linear, bent, linear]);
    expect(read.calibrations[2]).toEqual({ offset: calibration().ch3_offset, scale: calibration().ch3_scale });
    expect(read.origin).toEqual({ pedalUid: '0A1B2C', firmware: '1.2.0' });
  });
});

describe('reading a profile file', () => {
  const file = (software: object, extra: object = {}) => JSON.stringify({ type: 'vkt_profile', software, ...extra });
  const refusals: { name: string; text: string; refused: string }[] = [
    { name: 'not JSON', text: '{"type": "vkt_profile",', refused: NOT_JSON },
    { name: 'an empty file', text: '', refused: NOT_JSON },
    { name: 'a list', text: '[]', refused: NOT_A_PROFILE },
    { name: 'a number', text: '42', refused: NOT_A_PROFILE },
    { name: 'another format', text: JSON.stringify({ type: 'vkt_brake_setup', software: {} }), refused: NOT_A_PROFILE },
    { name: 'no type', text: JSON.stringify({ software: {} }), refused: NOT_A_PROFILE },
    { name: 'a newer file version', text: file({}, { metadata: { fileVersion: 2 } }), refused: NOT_A_PROFILE },
    {
      name: 'a 16-point brake curve',
      text: file({ brake: { curve: linear.slice(1) } }),
      refused: "This profile can't be imported. Brake: the curve must have 17 points.",
    },
    {
      name: 'a throttle point above 16 bits',
      text: file({ throttle: { curve: [...linear.slice(0, 16), 65536] } }),
      refused: "This profile can't be imported. Throttle: the curve's points must be whole numbers from 0 to 65,535.",
    },
    {
      name: 'a fractional clutch point',
      text: file({ clutch: { curve: [...linear.slice(0, 16), 0.5] } }),
      refused: "This profile can't be imported. Clutch: the curve's points must be whole numbers from 0 to 65,535.",
    },
    {
      name: 'a clutch scale of 0',
      text: file({ clutch: { calibration: { offset: 100, scale: 0 } } }),
      refused: "This profile can't be imported. Clutch: the end point (100 %) must be above the start point (0 %).",
    },
    {
      name: 'a calibration with only its scale',
      text: file({ brake: { calibration: { scale: 5000 } } }),
      refused: "This profile can't be imported. Brake: the start point (undefined) is not a sensor value.",
    },
    {
      name: 'an offset beyond 32 bits in an older file',
      text: JSON.stringify({ type: 'vkt_full', config: { ch3_offset: 2 ** 31, ch3_scale: 10 } }),
      refused: "This profile can't be imported. Throttle: the start point (2147483648) is not a sensor value.",
    },
    {
      // Channels are checked in the order clutch, brake, throttle; within one, the curve first.
      name: 'a bad brake curve and a bad clutch calibration',
      text: file({ brake: { curve: [1] }, clutch: { curve: linear, calibration: { offset: 'x', scale: 1 } } }),
      refused: "This profile can't be imported. Clutch: the start point (x) is not a sensor value.",
    },
  ];
  it.each(refusals)('refuses $name', ({ text, refused }) => expect(readProfileFile(text)).toEqual({ refused }));

  it('reads curves given as a list under "curves" in a vkt_full file', () => {
    const read = imported(JSON.stringify({ type: 'vkt_full', curves: [linear, bent, linear] }));
    expect(read.curves).toEqual([linear, bent, linear]);
    expect(read.calibrations).toEqual([null, null, null]);
    expect(read.origin).toEqual({ pedalUid: null, firmware: null });
  });

  it('reads curves by channel name and calibrations from "config" in older files', () => {
    const read = imported(
      JSON.stringify({
        type: 'vkt_custom',
        curves: { throttle: bent },
        config: { ch1_offset: -20, ch1_scale: 900 },
        metadata: { pedalUid: '0a:1b:2c', firmware: '' },
      }),
    );
    expect(read.curves).toEqual([null, null, bent]);
    expect(read.calibrations).toEqual([{ offset: -20, scale: 900 }, null, null]);
    expect(read.origin).toEqual({ pedalUid: '0A1B2C', firmware: null });
  });

  it("prefers the channel's own curve to a top-level one", () => {
    const read = imported(JSON.stringify({ type: 'vkt_shared', software: { brake: { curve: bent } }, curves: [linear, linear, linear] }));
    expect(read.curves).toEqual([linear, bent, linear]);
  });

  it('ticks the curves the file has and no calibration', () => {
    const read = imported(file({ clutch: { curve: linear, calibration: { offset: 1, scale: 2 } }, throttle: { curve: bent } }));
    expect(importDefaults(read)).toEqual({ curves: [true, false, true], calibrations: [false, false, false] });
  });

  it('puts only the ticked parts into the edited profile', () => {
    const read = imported(file({ clutch: { curve: bent, calibration: { offset: 1, scale: 2 } }, brake: { calibration: { offset: 3, scale: 4 } } }));
    const next = withImport(profile(), read, { curves: [true, true, false], calibrations: [false, true, true] });
    expect(next.curves).toEqual([bent, bent, linear]);
    expect(next.config).toEqual({ ...calibration(), ch2_offset: 3, ch2_scale: 4 });
  });

  it('turns an opened share into a file the import reads', () => {
    const text = profileFileText(curvesProfileFile({ brake: bent }, { profileName: 'Rain', createdAt: '2026-01-02T03:04:05Z' }));
    expect(JSON.parse(text)).toMatchObject({ metadata: { profileName: 'Rain', createdAt: '2026-01-02T03:04:05Z' }, type: 'vkt_profile' });
    expect(imported(text).curves).toEqual([null, bent, null]);
  });
});

describe('the import note', () => {
  const withCalibration = (metadata: object) =>
    imported(JSON.stringify({ type: 'vkt_profile', metadata, software: { brake: { calibration: { offset: 1, scale: 2 } } } }));
  const here = { pedalUid: '0A1B2C', firmware: '1.2.0' };
  it.each([
    { name: 'no calibration', file: imported(JSON.stringify({ type: 'vkt_profile', metadata: { pedalUid: 'FF' }, software: {} })), pedal: here, note: STANDARD_NOTE },
    { name: 'this pedal', file: withCalibration({ pedalUid: '0A1B2C', firmware: '1.2.0' }), pedal: here, note: 'Measured on this pedal.' },
    {
      name: 'this pedal, older firmware',
      file: withCalibration({ pedalUid: '0a-1b-2c', firmware: '1.1.0' }),
      pedal: here,
      note: 'Measured on this pedal, with firmware 1.1.0 (it now runs 1.2.0).',
    },
    { name: 'this pedal, firmware unknown', file: withCalibration({ pedalUid: '0A1B2C' }), pedal: here, note: 'Measured on this pedal.' },
    { name: 'another pedal', file: withCalibration({ pedalUid: 'FFEE' }), pedal: here, note: "Measured on another pedal: they don't fit this one." },
    {
      name: 'a pedal without identifier',
      file: withCalibration({ pedalUid: '0A1B2C' }),
      pedal: { pedalUid: null, firmware: null },
      note: "The app can't tell whether these were measured on this pedal. They only fit the pedal they were measured on.",
    },
    {
      name: 'a file naming no pedal',
      file: withCalibration({}),
      pedal: here,
      note: "The file doesn't say which pedal these were measured on. They only fit that pedal.",
    },
  ])('for $name', ({ file, pedal, note }) => expect(originNote(file, pedal)).toBe(note));
});
