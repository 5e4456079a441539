import { BarChart3 } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore } from 'react';

import { errorText } from '../lib/errorText';
import { PRIVACY_PAGE } from '../lib/maker';
import { openExternal } from '../lib/notify';
import { loadUsageStats, setStatsConsent, usageStats, type UsageStatsState } from '../lib/usageStats';
import { Button } from './Button';
import { Dialog } from './Dialog';

export function useUsageStats(): UsageStatsState {
  return useSyncExternalStore(usageStats.subscribe, usageStats.get);
}

const SENT = [
  "the app's version, your operating system and its version",
  'the firmware versions of the pedals connected at that moment',
  'whether app and firmware updates worked, and where they failed',
  'a random install ID that changes when you turn this off and on',
];
const NEVER_SENT = ['your name or e-mail address', 'your IP address', "your pedal's serial number", 'your settings and presets'];

// What the statistics hold and what they never hold, in the dialog and on the System page alike.
export function StatsExplanation() {
  return (
    <div className="space-y-2 text-sm">
      <p>Once a day, and after a firmware update, the app can send Vektorik:</p>
      <ul className="list-disc space-y-0.5 pl-5">
        {SENT.map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ul>
      <p>It never sends {NEVER_SENT.join(', ')}.</p>
      <p>We use it to see which versions are in use and to spot updates that fail.</p>
      <button type="button" className="text-primary underline-offset-4 hover:underline" onClick={() => void openExternal(PRIVACY_PAGE)}>
        Privacy statement
      </button>
    </div>
  );
}

// "Share usage statistics?": asked once, over whatever page shows, until the user answers.
export function StatsConsentDialog() {
  const { available, consent } = useUsageStats();
  const [closed, setClosed] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    void loadUsageStats();
  }, []);

  async function answer(on: boolean) {
    setBusy(true);
    try {
      await setStatsConsent(on);
    } catch (error) {
      console.warn("[Stats] Couldn't store the answer:", errorText(error));
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog
      open={available && consent === null && !closed}
      onOpenChange={(next) => !next && setClosed(true)}
      title={
        <span className="flex items-center gap-2">
          <BarChart3 aria-hidden className="size-5 text-primary" /> Share usage statistics?
        </span>
      }
      testId="stats-consent-dialog"
      footer={
        <>
          <Button variant="outline" disabled={busy} onClick={() => void answer(false)}>
            Don't share
          </Button>
          <Button disabled={busy} onClick={() => void answer(true)}>
            Share statistics
          </Button>
        </>
      }
    >
      <div className="space-y-3">
        <StatsExplanation />
        <p className="text-sm text-muted-foreground">You can change this any time in System & Diagnostics.</p>
      </div>
    </Dialog>
  );
}
