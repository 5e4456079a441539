import { Check, LoaderCircle, Download } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../../components/Button';
import { UnappliedChangesDialog } from '../../../components/Dialog';
import { Tooltip } from '../../../components/Tooltip';
import { SLOTS } from '../../../lib/pedal';
import { displayName } from '../../../lib/presetNames';

// The ten slots of the pedal. Loading another one while there are unapplied changes asks first.
export function ProfilesGrid({
  names,
  loadedSlot,
  activeSlot,
  loadingSlot,
  busy,
  dirty,
  onLoad,
}: {
  names: readonly string[];
  loadedSlot: number;
  activeSlot: number;
  loadingSlot: number | null;
  busy: boolean;
  dirty: boolean;
  onLoad: (slot: number) => void;
}) {
  const [asking, setAsking] = useState<number | null>(null);

  return (
    <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5" data-testid="profiles-grid">
      {SLOTS.map((slot) => {
        const loaded = slot === loadedSlot;
        const loading = slot === loadingSlot;
        return (
          <div
            key={slot}
            data-testid={`profile-slot-${slot}`}
            className={`flex flex-col gap-2 rounded-lg border p-3 ${loaded ? 'border-primary bg-primary/5' : 'border-border bg-background'}`}
          >
            <div className="flex items-center justify-between gap-2">
              <span className="font-mono text-xs text-muted-foreground">P{slot}</span>
              {slot === activeSlot && (
                <Tooltip text="Currently active on hardware board">
                  <span tabIndex={0} className="rounded bg-green-500/15 px-1.5 py-0.5 text-[0.6rem] text-green-700 dark:text-green-400" style={{ fontFamily: 'var(--font-heading)' }}>
                    ACTIVE
                  </span>
                </Tooltip>
              )}
            </div>
            <span className="truncate text-sm" title={displayName(names[slot - 1], slot)}>
              {displayName(names[slot - 1], slot)}
            </span>
            <Button
              variant={loaded ? 'ghost' : 'outline'}
              className="mt-auto px-2 py-1.5 text-xs"
              disabled={loaded || loading || busy}
              data-testid={`load-${slot}`}
              onClick={() => (dirty ? setAsking(slot) : onLoad(slot))}
            >
              {loaded ? (
                <>
                  <Check aria-hidden className="size-3.5" />
                  Editing
                </>
              ) : loading ? (
                <>
                  <LoaderCircle aria-hidden className="size-3.5 animate-spin" />
                  Loading...
                </>
              ) : (
                <>
                  <Download aria-hidden className="size-3.5" />
                  Load Profile
                </>
              )}
            </Button>
          </div>
        );
      })}
      <UnappliedChangesDialog
        open={asking !== null}
        text={`Loading P${asking ?? ''} discards your unapplied changes to P${loadedSlot}. Apply them first to keep them.`}
        leaveLabel="Discard & Load"
        onStay={() => setAsking(null)}
        onLeave={() => {
          const slot = asking;
          setAsking(null);
          if (slot !== null) onLoad(slot);
        }}
      />
    </div>
  );
}
