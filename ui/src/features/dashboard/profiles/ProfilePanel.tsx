import { ChevronDown, Layers } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../../components/Button';
import { useSession, useSessionState } from '../../../components/session';
import { displayName } from '../../../lib/presetNames';
import { CopyFromMenu } from './CopyFromMenu';
import { ProfileFileActions } from './ProfileFileActions';
import { ProfileName } from './ProfileName';
import { ProfilesGrid } from './ProfilesGrid';

// "Profile Management": the profile being edited, its name, copying another slot into it, and the ten slots.
export function ProfilePanel() {
  const session = useSession();
  const { loadedSlot, activeSlot, presetNames, dirty, loadingSlot, copyingSlot } = useSessionState();
  const [gridOpen, setGridOpen] = useState(false);
  const busy = loadingSlot !== null || copyingSlot !== null;
  const name = displayName(presetNames[loadedSlot - 1], loadedSlot);

  const load = async (slot: number) => {
    if (await session.loadPreset(slot)) setGridOpen(false);
  };

  return (
    <section data-testid="profile-panel" className="space-y-4 rounded-xl border border-border bg-card p-5">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0 space-y-2">
          <h2 className="flex items-center gap-2 text-xs uppercase tracking-wide text-muted-foreground">
            <Layers aria-hidden className="size-4 text-primary" />
            Profile Management
            <span className="normal-case tracking-normal" data-testid="editing-profile">
              Editing P{loadedSlot}: {name.toUpperCase()}
            </span>
          </h2>
          <ProfileName
            key={loadedSlot}
            slot={loadedSlot}
            storedName={presetNames[loadedSlot - 1]}
            active={loadedSlot === activeSlot}
            onRename={(next) => session.rename(loadedSlot, next)}
          />
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <CopyFromMenu
            loadedSlot={loadedSlot}
            names={presetNames}
            copying={copyingSlot !== null}
            disabled={busy}
            onCopy={(slot) => void session.copyFrom(slot)}
          />
          <Button variant={gridOpen ? 'primary' : 'outline'} aria-expanded={gridOpen} data-testid="profiles-toggle" onClick={() => setGridOpen((open) => !open)}>
            Profiles
            <ChevronDown aria-hidden className={`size-3.5 transition-transform ${gridOpen ? 'rotate-180' : ''}`} />
          </Button>
          <ProfileFileActions />
        </div>
      </div>
      {gridOpen && (
        <ProfilesGrid
          names={presetNames}
          loadedSlot={loadedSlot}
          activeSlot={activeSlot}
          loadingSlot={loadingSlot}
          busy={busy}
          dirty={dirty}
          onLoad={(slot) => void load(slot)}
        />
      )}
    </section>
  );
}
