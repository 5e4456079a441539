// Which brake build each profile's brake calibration was made for, so that a profile keeps its feel when the
// brake is rebuilt: its start and end points are moved to where the new build gives the same foot force.
import { COUNTS_PER_KG } from '../calibration/constants';
import { readJson, removeKey, writeText } from '../storage';
import { footForce, isBrakeCorrection, sensorForce, type BrakeCorrection } from './correction';
import type { PedalBrakeSetup } from './setups';

export const PROFILE_SETUPS_KEY = 'vktBrakeProfileSetupsByPedal';

export interface Points {
  offset: number;
  scale: number;
}

export interface ProfileSetup {
  setup: PedalBrakeSetup;
  // A conversion put into the edited profile and not applied yet.
  update?: { before: Points | null; after: Points; setup?: PedalBrakeSetup };
}

export interface PedalProfileSetups {
  // The build the profiles were made for before the last recorded one.
  previous: PedalBrakeSetup;
  profiles: Record<string, ProfileSetup>;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function asSetup(value: unknown): PedalBrakeSetup | null {
  if (!isObject(value) || !isObject(value.config) || !isBrakeCorrection(value.correction)) return null;
  if (typeof value.taredAtRest !== 'boolean' || typeof value.savedAt !== 'string') return null;
  return value as unknown as PedalBrakeSetup;
}

function asPoints(value: unknown): Points | null {
  return isObject(value) && Number.isInteger(value.offset) && Number.isInteger(value.scale) ? { offset: value.offset as number, scale: value.scale as number } : null;
}

function asProfile(value: unknown): ProfileSetup | null {
  if (!isObject(value)) return null;
  const setup = asSetup(value.setup);
  if (!setup) return null;
  const update = value.update;
  if (!isObject(update)) return { setup };
  const after = asPoints(update.after);
  if (!after) return { setup };
  const updateSetup = asSetup(update.setup);
  return { setup, update: { before: asPoints(update.before), after, ...(updateSetup ? { setup: updateSetup } : {}) } };
}

// Entries and slots that don't have the stored shape are dropped on reading.
export function readProfileSetups(): Record<string, PedalProfileSetups> {
  const stored = readJson(PROFILE_SETUPS_KEY);
  if (!isObject(stored)) return {};
  const all: Record<string, PedalProfileSetups> = {};
  for (const [pedalId, entry] of Object.entries(stored)) {
    if (!isObject(entry)) continue;
    const previous = asSetup(entry.previous);
    if (!previous) continue;
    const profiles: Record<string, ProfileSetup> = {};
    for (const [slot, profile] of Object.entries(isObject(entry.profiles) ? entry.profiles : {})) {
      const read = asProfile(profile);
      if (read) profiles[slot] = read;
    }
    all[pedalId] = { previous, profiles };
  }
  return all;
}

export function writeProfileSetups(pedalId: string, entry: PedalProfileSetups | null): void {
  const all = readProfileSetups();
  if (entry) all[pedalId] = entry;
  else delete all[pedalId];
  if (Object.keys(all).length === 0) removeKey(PROFILE_SETUPS_KEY);
  else writeText(PROFILE_SETUPS_KEY, JSON.stringify(all));
}

export interface Build {
  correction: BrakeCorrection;
  taredAtRest: boolean;
}

export type Conversion = { ok: true; points: Points; limited: boolean } | { ok: false };

// Moves a brake calibration made for one build to another so that it feels the same: each point's sensor
// force is read as load under the old build; a point at or below the old rest load (inside the springs'
// preload) keeps its distance below the new rest load, any other point moves to the load that gives the same
// foot force under the new build, held within what the new build can give (then `limited`). No positive
// range left fails.
export function convertPoints(points: Points, from: Build, to: Build, zero: number): Conversion {
  const fromShift = from.taredAtRest ? from.correction.rest.loadCellKgf : 0;
  const toShift = to.taredAtRest ? to.correction.rest.loadCellKgf : 0;
  const oldRest = from.correction.rest.loadCellKgf;
  const newRest = to.correction.rest.loadCellKgf;
  const newRestFoot = footForce(to.correction, newRest);
  const newReach = to.correction.reach.footMaxKgf;
  let limited = false;
  const moved = [points.offset, points.offset + points.scale].map((raw) => {
    const load = (raw - zero) / COUNTS_PER_KG + fromShift;
    let newLoad: number;
    if (load <= oldRest) newLoad = newRest - (oldRest - load);
    else {
      const foot = footForce(from.correction, load);
      const kept = Math.min(newReach, Math.max(newRestFoot, foot));
      if (kept !== foot) limited = true;
      newLoad = sensorForce(to.correction, kept);
    }
    return Math.round(zero + (newLoad - toShift) * COUNTS_PER_KG);
  }) as [number, number];
  const scale = moved[1] - moved[0];
  if (!(scale > 0)) return { ok: false };
  return { ok: true, points: { offset: moved[0], scale }, limited };
}

export type ProfileState = 'current' | 'old' | 'unsaved';

const samePoints = (a: Points | null | undefined, b: Points | null | undefined) => !!a && !!b && a.offset === b.offset && a.scale === b.scale;

// A slot's standing against the build: made for it, made for an earlier one, or converted and not applied yet.
// `sameBuild` compares two setups' configurations; `edited` are the edited profile's points when the slot is
// the loaded one.
export function profileState(
  entry: PedalProfileSetups | null,
  slot: number,
  built: PedalBrakeSetup | null,
  sameBuild: (a: Record<string, unknown>, b: Record<string, unknown>) => boolean,
  edited: Points | null = null,
): ProfileState {
  const profile = entry?.profiles[String(slot)];
  if (!profile || !built) return 'current';
  if (profile.update && samePoints(edited, profile.update.after)) return 'unsaved';
  return sameBuild(profile.setup.config, built.config) ? 'current' : 'old';
}

// After the loaded profile's points were saved: a conversion that was applied, or points that were changed
// since, make the slot belong to the build it was converted for; slots left for no old build are dropped, and
// so is the whole entry when no slot is old any more.
export function settle(
  entry: PedalProfileSetups,
  slot: number,
  saved: Points | null,
  built: PedalBrakeSetup,
  sameBuild: (a: Record<string, unknown>, b: Record<string, unknown>) => boolean,
): PedalProfileSetups | null {
  const key = String(slot);
  const profiles = { ...entry.profiles };
  const profile = profiles[key];
  if (profile?.update && saved) {
    const { before, after } = profile.update;
    if (samePoints(saved, after) || (before && !samePoints(saved, before))) profiles[key] = { setup: profile.update.setup ?? built };
  }
  for (const [other, value] of Object.entries(profiles)) {
    if (!value.update && sameBuild(value.setup.config, built.config)) delete profiles[other];
  }
  const anyOld = Object.values(profiles).some((value) => value.update || !sameBuild(value.setup.config, built.config));
  return anyOld ? { ...entry, profiles } : null;
}

// Every slot starts out made for the build recorded before; the loaded one is then converted.
export function recordBuild(
  entry: PedalProfileSetups | null,
  previous: PedalBrakeSetup,
  slots: readonly number[],
): PedalProfileSetups {
  const profiles: Record<string, ProfileSetup> = { ...(entry?.profiles ?? {}) };
  for (const slot of slots) profiles[String(slot)] ??= { setup: previous };
  return { previous: entry?.previous ?? previous, profiles };
}

export interface RecordedBuild {
  // What to store for the pedal (unchanged when null is given back with `keep`).
  entry: PedalProfileSetups | null;
  // The loaded profile's new points, or null to leave them.
  points: Points | null;
  outcome: 'noEarlierBuild' | 'converted' | 'limited' | 'failed' | 'noProfile';
}

// Recording a new build: with an earlier build known, every slot is remembered as made for it and the loaded
// profile's points are converted to keep its feel; with none known nothing can be converted, so the profiles
// keep their points.
export function recordedBuild({
  entry,
  known,
  next,
  slots,
  loadedSlot,
  points,
  zero,
}: {
  entry: PedalProfileSetups | null;
  known: PedalBrakeSetup | null;
  next: PedalBrakeSetup;
  slots: readonly number[];
  loadedSlot: number;
  points: Points | null;
  zero: number;
}): RecordedBuild {
  if (!known) return { entry, points: null, outcome: 'noEarlierBuild' };
  const recorded = recordBuild(entry, known, slots);
  if (!points) return { entry: recorded, points: null, outcome: 'noProfile' };
  const mine = recorded.profiles[String(loadedSlot)] ?? { setup: known };
  const result = convertPoints(points, mine.setup, next, zero);
  if (!result.ok) return { entry: recorded, points: null, outcome: 'failed' };
  recorded.profiles[String(loadedSlot)] = { setup: mine.setup, update: { before: points, after: result.points, setup: next } };
  return { entry: recorded, points: result.points, outcome: result.limited ? 'limited' : 'converted' };
}

// "profile 2 (Wet)" for a custom name, "profile 2" otherwise.
export const profileLabel = (slot: number, displayName: string) =>
  displayName === `Profile ${slot}` ? `profile ${slot}` : `profile ${slot} (${displayName})`;

export const conversionFailedText = (slot: number, displayName: string) =>
  `Couldn't convert ${profileLabel(slot, displayName)}: its points don't make a valid range for this setup. Set them with Send to ${displayName}.`;
export const LIMITED_TEXT = 'One of its points is outside what this setup can reach, so it moved to the nearest it can: check it below.';
export const NO_EARLIER_BUILD_TEXT =
  "Recorded how your brake is built. This computer didn't know how it was built before, so your profiles keep their points: check them here, or set them with Send under Your brake now.";
export const otherOldText = (count: number) => `${count} other ${count === 1 ? 'profile is' : 'profiles are'} set for the old setup.`;
