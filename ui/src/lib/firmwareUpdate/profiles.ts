// The copy of the profiles kept across a firmware update, as the run dialog tells it: what the new firmware
// reset, and what a restore put back.
import type { BackupSetting, ProfilesComparison } from '../../bridge';

// What became of the profiles in a run that installed the firmware.
export type ProfilesCheck =
  | { kind: 'notKept'; reason: string }
  | { kind: 'same' }
  | { kind: 'changed'; file: string; firmware: string; profiles: { slot: number; name: string }[]; settings: BackupSetting[] }
  | { kind: 'uncompared'; message: string };

export type RestoreState =
  | { kind: 'offered' }
  | { kind: 'restoring' }
  | { kind: 'restored'; profiles: number[]; settings: BackupSetting[] }
  | { kind: 'failed'; message: string };

const SETTING_NAMES: Record<BackupSetting, string> = {
  brakeZero: 'the brake zero',
  brakeLinearization: 'the brake linearization',
  inputResponse: 'the pedal response',
  activeProfile: 'the choice of the active profile',
};

// "a", "a and b", "a, b and c".
export function listText(items: string[]): string {
  if (items.length <= 1) return items[0] ?? '';
  return `${items.slice(0, -1).join(', ')} and ${items.at(-1)}`;
}

export function checkFromComparison(comparison: ProfilesComparison): ProfilesCheck {
  if (!('file' in comparison)) return { kind: 'uncompared', message: 'No copy of the profiles from before the update was found.' };
  if (comparison.profiles.length === 0 && comparison.settings.length === 0) return { kind: 'same' };
  return { kind: 'changed', ...comparison };
}

// "The new firmware reset profiles 2 (Road) and 3 (Profile 3) and the brake zero."
export function changedText(profiles: { slot: number; name: string }[], settings: BackupSetting[]): string {
  const parts: string[] = [];
  if (profiles.length > 0) {
    const named = profiles.map(({ slot, name }) => (name === `Profile ${slot}` ? `${slot}` : `${slot} (${name})`));
    parts.push(`${profiles.length === 1 ? 'profile' : 'profiles'} ${listText(named)}`);
  }
  parts.push(...settings.map((setting) => SETTING_NAMES[setting]));
  return `The new firmware reset ${listText(parts)}.`;
}

// "Restored profiles 2 and 3 and the brake zero, and read them back from the pedal."
export function restoredText(profiles: number[], settings: BackupSetting[]): string {
  const parts: string[] = [];
  if (profiles.length > 0) parts.push(`${profiles.length === 1 ? 'profile' : 'profiles'} ${listText(profiles.map(String))}`);
  parts.push(...settings.map((setting) => SETTING_NAMES[setting]));
  return `Restored ${listText(parts)} from the copy and read them back from the pedal.`;
}
