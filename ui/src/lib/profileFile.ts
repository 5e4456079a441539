// Profile files (".vkt"): a profile's curves and calibrations as a JSON document that moves between computers.
// Writing always gives the current form; reading also takes the older forms ("vkt_custom", "vkt_full",
// "vkt_shared") and checks every value the way an apply would, so that a file can never put into the edited
// profile what the pedal would refuse.
import { normalizePedalId } from './pedal';
import { calibrationProblem, channelValue, curveProblem, withChannelValue, type Profile } from './profile';

export const PROFILE_FILE_FILTER = 'VKT Configuration File';
export const PROFILE_FILE_EXTENSION = 'vkt';
// What the file picker offers.
export const PROFILE_FILE_ACCEPT = '.vkt,application/json';
export const PROFILE_FILE_VERSION = 1;
const GENERATOR = 'Vektorik Configurator';
// A profile file is a few KB; anything this large is not one, and reading it whole could stall the page.
export const PROFILE_FILE_MAX_BYTES = 1048576;

export const CHANNEL_KEYS = ['clutch', 'brake', 'throttle'] as const;
export type ChannelKey = (typeof CHANNEL_KEYS)[number];
const CHANNEL_LABELS = ['Clutch', 'Brake', 'Throttle'] as const;
const ACCEPTED_TYPES = ['vkt_profile', 'vkt_custom', 'vkt_full', 'vkt_shared'];

export const NOT_JSON = 'Failed to read file. It might be corrupted.';
export const NOT_A_PROFILE = 'Invalid profile format.';
export const TOO_LARGE = 'This file is too large to be a profile (more than 1 MB).';

type Triple<T> = [T, T, T];

export interface ChannelCalibration {
  offset: number;
  scale: number;
}

// Which parts of each channel (index 0 clutch, 1 brake, 2 throttle) go into a file or come out of one.
export interface PartChoice {
  curves: Triple<boolean>;
  calibrations: Triple<boolean>;
}

export interface ImportedProfile {
  curves: Triple<number[] | null>;
  calibrations: Triple<ChannelCalibration | null>;
  // The pedal the calibrations were measured on and its firmware, when the file says.
  origin: { pedalUid: string | null; firmware: string | null };
}

interface ChannelEntry {
  curve?: number[];
  calibration?: ChannelCalibration;
}

export interface ProfileFile {
  metadata: {
    fileVersion: number;
    createdAt: string;
    generator: string;
    profileName: string;
    pedalUid?: string;
    firmware?: string;
  };
  type: 'vkt_profile';
  software: Record<ChannelKey, ChannelEntry>;
  hardware: Record<string, never>;
}

export const EXPORT_DEFAULTS: PartChoice = { curves: [true, true, true], calibrations: [false, false, false] };

export function buildProfileFile(
  profile: Profile,
  choice: PartChoice,
  about: { profileName: string; createdAt: string; pedalUid: string | null; firmware: string | null },
): ProfileFile {
  const software = {} as Record<ChannelKey, ChannelEntry>;
  CHANNEL_KEYS.forEach((key, index) => {
    const channel = index as 0 | 1 | 2;
    software[key] = {
      ...(choice.curves[index] && { curve: [...profile.curves[index]!] }),
      ...(choice.calibrations[index] && {
        calibration: {
          offset: channelValue(profile.config, channel, 'offset'),
          scale: channelValue(profile.config, channel, 'scale'),
        },
      }),
    };
  });
  // Calibrations fit only the pedal they were measured on, so a file that holds one says which pedal that was.
  const namesPedal = choice.calibrations.some(Boolean) && about.pedalUid !== null;
  return {
    metadata: {
      fileVersion: PROFILE_FILE_VERSION,
      createdAt: about.createdAt,
      generator: GENERATOR,
      profileName: about.profileName,
      ...(namesPedal && { pedalUid: about.pedalUid! }),
      ...(namesPedal && about.firmware !== null && { firmware: about.firmware }),
    },
    type: 'vkt_profile',
    software,
    hardware: {},
  };
}

export function profileFileText(file: ProfileFile): string {
  return JSON.stringify(file, null, 2);
}

// "Track Day 2" becomes "TRACK_DAY_2.vkt".
export function profileFileName(displayName: string): string {
  return `${displayName.toUpperCase().replace(/\s+/g, '_')}.${PROFILE_FILE_EXTENSION}`;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const present = (value: unknown) => value !== undefined && value !== null;

function curveOf(file: Record<string, unknown>, index: number): unknown {
  const key = CHANNEL_KEYS[index]!;
  const entry = isObject(file.software) ? file.software[key] : undefined;
  if (isObject(entry) && present(entry.curve)) return entry.curve;
  if (Array.isArray(file.curves)) return file.curves[index];
  if (isObject(file.curves)) return file.curves[key];
  return undefined;
}

function calibrationOf(file: Record<string, unknown>, index: number): { offset: unknown; scale: unknown } | undefined {
  const entry = isObject(file.software) ? file.software[CHANNEL_KEYS[index]!] : undefined;
  const own = isObject(entry) && isObject(entry.calibration) ? entry.calibration : undefined;
  if (own && (present(own.offset) || present(own.scale))) return { offset: own.offset, scale: own.scale };
  const config = isObject(file.config) ? file.config : undefined;
  const offset = config?.[`ch${index + 1}_offset`];
  const scale = config?.[`ch${index + 1}_scale`];
  if (present(offset) || present(scale)) return { offset, scale };
  return undefined;
}

function originOf(file: Record<string, unknown>): ImportedProfile['origin'] {
  const metadata = isObject(file.metadata) ? file.metadata : {};
  const uid = typeof metadata.pedalUid === 'string' ? normalizePedalId(metadata.pedalUid) : null;
  const firmware = typeof metadata.firmware === 'string' && metadata.firmware.trim() !== '' ? metadata.firmware.trim() : null;
  return { pedalUid: uid, firmware };
}

export type ReadResult = { profile: ImportedProfile } | { refused: string };

// Reads a profile file's text; a refusal carries the text the user is shown, and nothing of the file is kept.
export function readProfileFile(text: string): ReadResult {
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch {
    return { refused: NOT_JSON };
  }
  if (!isObject(file) || typeof file.type !== 'string' || !ACCEPTED_TYPES.includes(file.type)) return { refused: NOT_A_PROFILE };
  // A newer format may mean its values differently; this app reads only the one it knows.
  if (isObject(file.metadata) && present(file.metadata.fileVersion) && file.metadata.fileVersion !== PROFILE_FILE_VERSION) {
    return { refused: NOT_A_PROFILE };
  }
  const curves: Triple<number[] | null> = [null, null, null];
  const calibrations: Triple<ChannelCalibration | null> = [null, null, null];
  for (let index = 0; index < 3; index++) {
    const refuse = (problem: string) => ({ refused: `This profile can't be imported. ${CHANNEL_LABELS[index]}: ${problem}` });
    const curve = curveOf(file, index);
    if (present(curve)) {
      const problem = curveProblem(curve);
      if (problem) return refuse(problem);
      curves[index] = [...(curve as number[])];
    }
    const calibration = calibrationOf(file, index);
    if (calibration) {
      const problem = calibrationProblem(calibration.offset, calibration.scale);
      if (problem) return refuse(problem);
      calibrations[index] = calibration as ChannelCalibration;
    }
  }
  return { profile: { curves, calibrations, origin: originOf(file) } };
}

// The import dialog's first choice: every curve the file has, no calibration.
export function importDefaults(imported: ImportedProfile): PartChoice {
  return { curves: imported.curves.map((curve) => curve !== null) as Triple<boolean>, calibrations: [false, false, false] };
}

export function withImport(profile: Profile, imported: ImportedProfile, choice: PartChoice): Profile {
  let next: Profile = { ...profile, curves: [...profile.curves] as Profile['curves'] };
  for (let index = 0; index < 3; index++) {
    const channel = index as 0 | 1 | 2;
    const curve = imported.curves[index];
    if (choice.curves[index] && curve) next.curves[index] = [...curve];
    const calibration = imported.calibrations[index];
    if (choice.calibrations[index] && calibration) {
      next = withChannelValue(withChannelValue(next, channel, 'offset', calibration.offset), channel, 'scale', calibration.scale);
    }
  }
  return next;
}

export const STANDARD_NOTE = 'Calibrations are this pedal\'s own sensor readings: share curves with others, not calibrations.';

// What the import dialog says about the file's calibrations and the pedal they fit.
export function originNote(imported: ImportedProfile, pedal: { pedalUid: string | null; firmware: string | null }): string {
  if (!imported.calibrations.some(Boolean)) return STANDARD_NOTE;
  const { pedalUid, firmware } = imported.origin;
  if (pedalUid === null) return "The file doesn't say which pedal these were measured on. They only fit that pedal.";
  if (pedal.pedalUid === null) {
    return "The app can't tell whether these were measured on this pedal. They only fit the pedal they were measured on.";
  }
  if (pedal.pedalUid !== pedalUid) return "Measured on another pedal: they don't fit this one.";
  if (firmware !== null && pedal.firmware !== null && firmware !== pedal.firmware) {
    return `Measured on this pedal, with firmware ${firmware} (it now runs ${pedal.firmware}).`;
  }
  return 'Measured on this pedal.';
}

// A profile file holding only curves, as an opened share code becomes before it is imported like a file.
export function curvesProfileFile(curves: Partial<Record<ChannelKey, number[]>>, about: { profileName: string; createdAt: string }): ProfileFile {
  const software = {} as Record<ChannelKey, ChannelEntry>;
  for (const key of CHANNEL_KEYS) software[key] = curves[key] ? { curve: [...curves[key]] } : {};
  return {
    metadata: { fileVersion: PROFILE_FILE_VERSION, createdAt: about.createdAt, generator: GENERATOR, profileName: about.profileName },
    type: 'vkt_profile',
    software,
    hardware: {},
  };
}
