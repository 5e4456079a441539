// After the pedal is back: did it take the firmware it was sent? And, for a pedal whose bootloader holds
// another key than the image was signed with, which entry of the list it would take instead.
import type { CatalogueEntry } from '../../bridge';
import type { FirmwareInformation } from '../firmware';
import { entryKey, signingKeyLabel } from '../firmwareChoices';
import { compareVersions } from '../versions';

export interface VerifyTarget {
  version: string;
  buildId: string | null;
  // The key the downloaded image was signed with; null when the inspection didn't know it.
  imageKey: string | null;
}

// Why the firmware read back is not the target; null when it is.
export function verificationProblem(target: VerifyTarget, firmware: FirmwareInformation): string | null {
  if (compareVersions(firmware.version, target.version) !== 0) {
    const report = firmware.reported ? '' : ' (no version report)';
    return `The pedal reports firmware ${firmware.version}${report} instead of ${target.version}.`;
  }
  if (firmware.buildId && target.buildId && firmware.buildId !== target.buildId) {
    return `The pedal runs build ${firmware.buildId} instead of ${target.buildId}.`;
  }
  if (target.imageKey && firmware.signingKey !== 'unknown' && firmware.signingKey !== target.imageKey) {
    return `The pedal doesn't accept images signed with ${signingKeyLabel(target.imageKey)}.`;
  }
  return null;
}

const PRODUCTION_KEYS = ['vkt-1', 'vkt-2'];

// The same release signed with the pedal's own key, when the pedal has a production key the image lacked.
export function reinstallEntry(entries: CatalogueEntry[], target: VerifyTarget, firmware: FirmwareInformation): CatalogueEntry | null {
  const pedalKey = firmware.signingKey;
  if (!PRODUCTION_KEYS.includes(pedalKey) || pedalKey === target.imageKey) return null;
  return (
    entries.find(
      (entry) =>
        entryKey(entry) === pedalKey &&
        entry.version === target.version &&
        (!entry.buildId || !target.buildId || entry.buildId === target.buildId),
    ) ?? null
  );
}
