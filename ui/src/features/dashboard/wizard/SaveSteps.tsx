import { AlertTriangle, CheckCircle2, LoaderCircle, XCircle } from 'lucide-react';
import type { ReactNode } from 'react';

import { useSessionState } from '../../../components/session';
import { isCustomName } from '../../../lib/calibration/wizard';
import { SLOTS } from '../../../lib/pedal';
import { displayName, limitNameBytes } from '../../../lib/presetNames';
import type { Outcome } from './CalibrationWizard';

// "Save Profile": the slot to store the measured calibration in, and its name.
export function SaveProfileStep({
  slot,
  name,
  onSlot,
  onName,
}: {
  slot: number;
  name: string;
  onSlot: (slot: number) => void;
  onName: (name: string) => void;
}) {
  const { presetNames, dirty, loadedSlot } = useSessionState();
  const stored = presetNames[slot - 1];
  return (
    <div className="space-y-4">
      <div className="space-y-2">
        <h3 className="text-lg" data-testid="wizard-step-title">
          Save Profile
        </h3>
        <p className="text-muted-foreground">Select a profile slot to store these settings, and give it a custom name.</p>
      </div>
      <div className="grid grid-cols-5 gap-2" role="radiogroup" aria-label="Profile slot">
        {SLOTS.map((each) => (
          <button
            key={each}
            type="button"
            role="radio"
            aria-checked={each === slot}
            title={displayName(presetNames[each - 1], each)}
            data-testid={`wizard-slot-${each}`}
            onClick={() => {
              onSlot(each);
              onName(displayName(presetNames[each - 1], each));
            }}
            className={`cursor-pointer rounded-md border py-2 text-sm transition-colors focus-visible:outline-2 focus-visible:outline-primary ${each === slot ? 'border-primary bg-primary text-primary-foreground' : 'border-border hover:bg-primary/10'}`}
            style={{ fontFamily: 'var(--font-heading)' }}
          >
            P{each}
          </button>
        ))}
      </div>
      {isCustomName(stored) && (
        <Warning title="Overwrite Warning" testId="overwrite-warning">
          You are about to overwrite your custom profile "{stored!.toUpperCase().trim()}". Select a different profile if you want to keep it.
        </Warning>
      )}
      {dirty && (
        <Warning title="Unapplied Changes" testId="unapplied-warning">
          Saving discards your unapplied changes to P{loadedSlot} on the dashboard. Only the calibration measured here is saved, with the
          curves P{slot} already has.
        </Warning>
      )}
      <label className="block space-y-1.5">
        <span className="text-sm">Profile Name</span>
        <input
          value={name}
          onChange={(event) => onName(limitNameBytes(event.target.value))}
          placeholder="e.g., F1 2026, Rally, GT3..."
          data-testid="wizard-profile-name"
          className="w-full rounded-md border border-border bg-background px-3 py-2 text-sm focus-visible:outline-2 focus-visible:outline-primary"
        />
      </label>
    </div>
  );
}

function Warning({ title, testId, children }: { title: string; testId: string; children: ReactNode }) {
  return (
    <div role="alert" data-testid={testId} className="flex gap-3 rounded-lg border border-amber-500/50 bg-amber-500/10 p-3">
      <AlertTriangle aria-hidden className="mt-0.5 size-4 shrink-0 text-amber-500" />
      <div className="space-y-0.5">
        <p className="font-semibold text-amber-700 dark:text-amber-400">{title}</p>
        <p>{children}</p>
      </div>
    </div>
  );
}

// Saving, then "Calibration Complete" or "Not Saved".
export function SaveOutcome({ outcome }: { outcome: Outcome }) {
  if (outcome === null) {
    return (
      <div className="flex flex-col items-center gap-3 py-8 text-muted-foreground" data-testid="wizard-saving">
        <LoaderCircle aria-hidden className="size-8 animate-spin text-primary" />
        <p style={{ fontFamily: 'var(--font-heading)' }}>Saving to NVRAM...</p>
      </div>
    );
  }
  if (outcome.saved) {
    return (
      <div className="flex flex-col items-center gap-3 py-4 text-center" data-testid="wizard-complete">
        <CheckCircle2 aria-hidden className="size-10 text-green-500" />
        <h3 className="text-xl">Calibration Complete</h3>
        <p className="text-muted-foreground">Your pedals are ready. You can fine-tune these values at any time from the dashboard.</p>
        {outcome.renameFailed && (
          <p className="text-amber-700 dark:text-amber-400">The pedal didn't take the name: rename the profile on the dashboard.</p>
        )}
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-3 py-4 text-center" data-testid="wizard-not-saved">
      <XCircle aria-hidden className="size-10 text-destructive" />
      <h3 className="text-xl">Not Saved</h3>
      <p data-testid="wizard-not-saved-reason">{outcome.text}</p>
      <p className="text-muted-foreground">Close discards what the wizard measured.</p>
    </div>
  );
}
