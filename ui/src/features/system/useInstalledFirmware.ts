import { useFlashHold, useSessionState } from '../../components/session';
import type { FirmwareInformation } from '../../lib/firmware';
import { firmwareText } from '../../lib/firmwareChoices';

// The pedal's firmware as this page shows it: what the session read, or, while an update has the pedal,
// what it read before.
export function useInstalledFirmware(): { firmware: FirmwareInformation | null; text: string } {
  const { firmware, paused, status } = useSessionState();
  const { kept } = useFlashHold();
  const shown = firmware ?? (paused ? kept : null);
  if (shown) return { firmware: shown, text: firmwareText(shown) };
  return { firmware: null, text: status === 'connected' ? 'v...' : 'Not connected' };
}
