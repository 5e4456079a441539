import { FileDown, FileUp, KeyRound } from 'lucide-react';
import { useRef, useState, type ChangeEvent } from 'react';

import { Button } from '../../../components/Button';
import { useSession, useSessionState } from '../../../components/session';
import { OpenCodeDialog } from '../../../components/shares/OpenCodeDialog';
import { ShareDialog } from '../../../components/shares/ShareDialog';
import { useSharesAvailable } from '../../../components/shares/useSharesAvailable';
import { showAlert } from '../../../lib/notify';
import { displayName } from '../../../lib/presetNames';
import {
  buildProfileFile,
  CHANNEL_KEYS,
  curvesProfileFile,
  NOT_JSON,
  PROFILE_FILE_ACCEPT,
  PROFILE_FILE_EXTENSION,
  PROFILE_FILE_FILTER,
  PROFILE_FILE_MAX_BYTES,
  profileFileName,
  profileFileText,
  readProfileFile,
  TOO_LARGE,
  withImport,
  type ImportedProfile,
  type PartChoice,
} from '../../../lib/profileFile';
import { saveFile } from '../../../lib/saveFile';
import type { CurveShareContent, OpenedShare } from '../../../lib/shares/rules';
import { ExportDialog } from './ExportDialog';
import { ImportDialog } from './ImportDialog';

type Shown =
  | { dialog: 'export' }
  | { dialog: 'share'; curves: CurveShareContent['curves'] }
  | { dialog: 'open' }
  | { dialog: 'import'; imported: ImportedProfile };

const NOT_SHARED_NOTE = 'Calibrations are not shared: they only fit your pedal.';

// Export, Import and Open code: the edited profile to a file or a share code, and back. Whatever comes in
// goes into the edited profile and reaches the pedal only with Apply.
export function ProfileFileActions() {
  const session = useSession();
  const { profile, loadedSlot, presetNames, pedalId, firmware } = useSessionState();
  const sharesOn = useSharesAvailable();
  const [shown, setShown] = useState<Shown | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const name = displayName(presetNames[loadedSlot - 1], loadedSlot);
  const close = () => setShown(null);

  function save(choice: PartChoice): Promise<boolean> {
    if (!profile) return Promise.resolve(false);
    const file = buildProfileFile(profile, choice, {
      profileName: name,
      createdAt: new Date().toISOString(),
      pedalUid: pedalId,
      firmware: firmware?.version ?? null,
    });
    return saveFile({
      suggestedName: profileFileName(name),
      filterName: PROFILE_FILE_FILTER,
      extensions: [PROFILE_FILE_EXTENSION],
      contents: profileFileText(file),
    });
  }

  function shareCurves(choice: PartChoice) {
    if (!profile) return;
    const curves: CurveShareContent['curves'] = {};
    CHANNEL_KEYS.forEach((key, index) => {
      if (choice.curves[index]) curves[key] = [...profile.curves[index]!];
    });
    setShown({ dialog: 'share', curves });
  }

  // A text that passed every check opens the import dialog; anything else is refused with its reason.
  function readText(text: string): string | null {
    const read = readProfileFile(text);
    if ('refused' in read) return read.refused;
    setShown({ dialog: 'import', imported: read.profile });
    return null;
  }

  async function pickFile(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    // Reset, so that picking the same file again is a change too.
    event.target.value = '';
    if (!file) return;
    let refused: string | null = TOO_LARGE;
    if (file.size <= PROFILE_FILE_MAX_BYTES) {
      try {
        refused = readText(await file.text());
      } catch {
        refused = NOT_JSON;
      }
    }
    if (refused === null) return;
    console.warn(`[Import] ${file.name}: ${refused}`);
    await showAlert(refused, 'error');
  }

  function opened(share: OpenedShare): string | null {
    if (share.kind === 'mechanical-setup') return 'This code is a Mechanical Setup: open it on the Mechanical Setup page.';
    return readText(profileFileText(curvesProfileFile(share.content.curves, { profileName: share.name, createdAt: share.sharedAt })));
  }

  function applyImport(imported: ImportedProfile, choice: PartChoice) {
    const current = session.getState().profile;
    if (current) session.replaceProfile(withImport(current, imported, choice));
    console.info(`[Import] Imported into P${loadedSlot}; apply to write it to the pedal.`);
    close();
  }

  return (
    <>
      <Button variant="outline" onClick={() => setShown({ dialog: 'export' })} data-testid="export">
        <FileDown aria-hidden className="size-4" />
        Export
      </Button>
      <Button variant="outline" onClick={() => picker.current?.click()} data-testid="import">
        <FileUp aria-hidden className="size-4" />
        Import
      </Button>
      <input ref={picker} type="file" accept={PROFILE_FILE_ACCEPT} className="hidden" data-testid="import-file" onChange={(event) => void pickFile(event)} />
      {sharesOn && (
        <Button variant="outline" onClick={() => setShown({ dialog: 'open' })} data-testid="open-code">
          <KeyRound aria-hidden className="size-4" />
          Open code
        </Button>
      )}
      {shown?.dialog === 'export' && <ExportDialog onClose={close} onSave={save} onShare={sharesOn ? shareCurves : undefined} />}
      {shown?.dialog === 'share' && (
        <ShareDialog
          onClose={close}
          title="Share curves as a code"
          kind="profile"
          pedal={null}
          defaultName={name}
          content={{ curves: shown.curves }}
          note={NOT_SHARED_NOTE}
        />
      )}
      {shown?.dialog === 'open' && <OpenCodeDialog onClose={close} title="Open shared curves" kind="profile" onOpened={opened} />}
      {shown?.dialog === 'import' && (
        <ImportDialog
          imported={shown.imported}
          pedal={{ pedalUid: pedalId, firmware: firmware?.version ?? null }}
          onClose={close}
          onApply={(choice) => applyImport(shown.imported, choice)}
        />
      )}
    </>
  );
}
