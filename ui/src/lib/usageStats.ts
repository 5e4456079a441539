// Usage statistics as the interface knows them: whether this build has them and what the user answered.
// Asked once per start; the consent dialog and the System page's switch share it.
import { invoke } from '../bridge';
import { errorText } from './errorText';
import { Store } from './session/store';

export interface UsageStatsState {
  // Known once the status has been asked.
  loaded: boolean;
  available: boolean;
  // null until the user has answered.
  consent: boolean | null;
}

export const usageStats = new Store<UsageStatsState>({ loaded: false, available: false, consent: null });

let asked: Promise<void> | null = null;

export function loadUsageStats(): Promise<void> {
  asked ??= invoke('stats_status').then(
    ({ available, consent }) => usageStats.set({ loaded: true, available, consent }),
    (error: unknown) => {
      console.warn('[Stats] No status:', errorText(error));
      usageStats.set({ loaded: true, available: false });
    },
  );
  return asked;
}

// Rejects with the back end's error; the caller says what it means to the user.
export async function setStatsConsent(on: boolean): Promise<void> {
  await invoke('stats_set_consent', { on });
  usageStats.set({ consent: on });
}

// For tests: ask again.
export function forgetUsageStats(): void {
  asked = null;
  usageStats.replace({ loaded: false, available: false, consent: null });
}
