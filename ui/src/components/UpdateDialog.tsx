import * as Checkbox from '@radix-ui/react-checkbox';
import { Check, Download, LoaderCircle, RotateCw, ScrollText } from 'lucide-react';
import { useState } from 'react';

import type { UpdateView, VersionNotes } from '../bridge';
import { dialogAction, manualEnding, needsAdministrator, progressText, releaseNotes, type ShownOffer } from '../lib/appUpdate/rules';
import { openDownloadPage, PACKAGE_NOTE, RESTART_NOTE, useAppUpdate, useAppUpdateModel } from './appUpdate';
import { Button } from './Button';
import { Dialog } from './Dialog';
import { ProgressBar } from './ProgressBar';

// " Release Notes": one section per version when the offer brings several.
export function ReleaseNotes({ notes, notesByVersion }: { notes: string; notesByVersion: VersionNotes[] }) {
  const shown = releaseNotes({ notes, notesByVersion });
  if (typeof shown === 'string' ? shown.trim() === '' : shown.length === 0) return null;
  return (
    <section className="space-y-2" data-testid="release-notes">
      <h3 className="flex items-center gap-2 text-sm">
        <ScrollText aria-hidden className="size-4 text-primary" /> Release Notes
      </h3>
      <div className="max-h-64 space-y-3 overflow-y-auto rounded-lg border border-border bg-card p-3 text-sm whitespace-pre-line">
        {typeof shown === 'string'
          ? shown
          : shown.map((entry) => (
              <div key={entry.version} className="space-y-1">
                <h4 className="text-xs text-primary">v{entry.version}</h4>
                <p>{entry.notes}</p>
              </div>
            ))}
      </div>
    </section>
  );
}

function Row({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="flex items-baseline justify-between gap-4 rounded-lg bg-card px-3 py-2 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span data-testid={testId} style={{ fontFamily: 'var(--font-heading)' }}>
        {value}
      </span>
    </div>
  );
}

// A command to type into a terminal, selectable as a whole.
export function CommandBlock({ command }: { command: string }) {
  return <pre className="overflow-x-auto rounded-md bg-card p-3 font-mono text-xs select-all">{command}</pre>;
}

// "Software Update Available", over every dashboard page; the after-update dialog takes its place once.
export function UpdateDialogs({ dirty, loadedSlot }: { dirty: boolean; loadedSlot: number }) {
  const { view, offer, dialogOpen, afterUpdate } = useAppUpdate();
  if (afterUpdate) return <AfterUpdateDialog afterUpdate={afterUpdate} />;
  if (!offer) return null;
  return <UpdateDialog open={dialogOpen} view={view} offer={offer} dirty={dirty} loadedSlot={loadedSlot} />;
}

function UpdateDialog({
  open,
  view,
  offer,
  dirty,
  loadedSlot,
}: {
  open: boolean;
  view: UpdateView | null;
  offer: ShownOffer;
  dirty: boolean;
  loadedSlot: number;
}) {
  const model = useAppUpdateModel();
  const { restarting, restartError } = useAppUpdate();
  const [skip, setSkip] = useState(false);
  const action = dialogAction(view, offer);
  const status = view?.status;
  const close = () => {
    model.closeDialog(skip && !offer.security);
    setSkip(false);
  };

  let body = null;
  let buttons = null;
  switch (action) {
    case 'restart':
      body = (
        <>
          <p>{RESTART_NOTE}</p>
          {needsAdministrator(view) && <p>{PACKAGE_NOTE}</p>}
          {dirty && (
            <p className="text-amber-600 dark:text-amber-400">
              You have unapplied changes to P{loadedSlot}. Apply or discard them first, then restart.
            </p>
          )}
          {restartError && <p className="text-destructive" role="alert">{restartError}</p>}
        </>
      );
      buttons = (
        <>
          <Button variant="outline" onClick={close}>
            Later
          </Button>
          <Button disabled={dirty || restarting} onClick={() => void model.restart()}>
            {restarting ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : <RotateCw aria-hidden className="size-4" />}
            {' Restart to update'}
          </Button>
        </>
      );
      break;
    case 'downloading':
      if (status?.state === 'downloading') {
        body = (
          <div className="space-y-2" data-testid="update-download-progress">
            <p>Downloading: {progressText(status.done, status.total)}</p>
            {status.total !== null && status.total > 0 && (
              <ProgressBar label="Download" percent={(100 * status.done) / status.total} />
            )}
          </div>
        );
      }
      buttons = (
        <Button variant="outline" onClick={() => model.cancel()}>
          Cancel
        </Button>
      );
      break;
    case 'download':
      body = (
        <>
          {status?.state === 'failed' && <p className="text-destructive">The download failed: {status.why}</p>}
          {view?.debug && <p className="text-muted-foreground">Debug builds don't download updates.</p>}
        </>
      );
      buttons = (
        <>
          <Button variant="outline" onClick={openDownloadPage}>
            Downloads page
          </Button>
          <Button disabled={view?.debug} onClick={() => model.download()}>
            <Download aria-hidden className="size-4" />
            {status?.state === 'failed' ? 'Try again' : 'Download and install'}
          </Button>
        </>
      );
      break;
    case 'manual':
      if (status?.state === 'manual') {
        body = (
          <>
            <p>
              This version wasn't installed by the app ({status.why}). Download it from the downloads page
              {manualEnding(view, status.command)}
            </p>
            {status.command && <CommandBlock command={status.command} />}
          </>
        );
      }
      buttons = <Button onClick={openDownloadPage}>Downloads page</Button>;
      break;
    case 'downloadsPage':
      buttons = (
        <Button onClick={openDownloadPage}>
          <Download aria-hidden className="size-4" />
          Download Update
        </Button>
      );
      break;
  }

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && close()}
      title="Software Update Available"
      testId="update-dialog"
      footer={
        <div className="flex w-full flex-wrap items-center justify-between gap-3">
          {!offer.security ? (
            <label className="flex cursor-pointer items-center gap-2 font-sans text-sm">
              <Checkbox.Root
                checked={skip}
                onCheckedChange={(checked) => setSkip(checked === true)}
                data-testid="skip-version"
                className="flex size-4 items-center justify-center rounded border border-border data-[state=checked]:border-primary data-[state=checked]:bg-primary focus-visible:outline-2 focus-visible:outline-primary"
              >
                <Checkbox.Indicator>
                  <Check aria-hidden className="size-3 text-primary-foreground" />
                </Checkbox.Indicator>
              </Checkbox.Root>
              Skip this version and don't remind me again
            </label>
          ) : (
            <span />
          )}
          <div className="flex flex-wrap justify-end gap-2">{buttons}</div>
        </div>
      }
    >
      <div className="space-y-4 text-sm">
        <Row label="Latest Version" value={`v${offer.version}`} testId="update-version" />
        <ReleaseNotes notes={offer.notes} notesByVersion={offer.notesByVersion} />
        {offer.firmware && <Row label="Included Firmware" value={`v${offer.firmware}`} />}
        {body && <div className="space-y-2">{body}</div>}
      </div>
    </Dialog>
  );
}

function AfterUpdateDialog({ afterUpdate }: { afterUpdate: NonNullable<UpdateView['afterUpdate']> }) {
  const model = useAppUpdateModel();
  const { installed, version } = afterUpdate;
  return (
    <Dialog
      open
      onOpenChange={(next) => !next && model.afterUpdateSeen()}
      title={installed ? `Updated to v${version}` : `The update to v${version} didn't install`}
      testId="after-update-dialog"
      footer={
        <>
          {!installed && (
            <Button variant="outline" onClick={openDownloadPage}>
              Downloads page
            </Button>
          )}
          <Button onClick={() => model.afterUpdateSeen()}>OK</Button>
        </>
      }
    >
      {installed ? (
        <ReleaseNotes notes={afterUpdate.notes} notesByVersion={afterUpdate.notesByVersion} />
      ) : (
        <p className="text-sm">
          This version is still installed and works as before. You can try again later, or install the new version from the
          downloads page.
        </p>
      )}
    </Dialog>
  );
}
