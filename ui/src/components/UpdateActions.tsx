import { Download, LoaderCircle, RotateCw } from 'lucide-react';

import { compatibilityActionsApply, manualEnding, needsAdministrator, progressText } from '../lib/appUpdate/rules';
import { openDownloadPage, PACKAGE_NOTE, RESTART_NOTE, useAppUpdate, useAppUpdateModel } from './appUpdate';
import { Button } from './Button';
import { ProgressBar } from './ProgressBar';
import { CommandBlock } from './UpdateDialog';

// The way to a configurator the pedal's firmware works with, when the compatibility view closes the pages
// because this one is too old: the update's own actions when its offer is new enough, then the download page.
export function UpdateActions({ required }: { required: string }) {
  const model = useAppUpdateModel();
  const { view, offer, restarting, restartError } = useAppUpdate();
  const applies = compatibilityActionsApply(view, offer, required);
  const status = applies && offer?.source === 'view' ? view?.status : undefined;

  let actions = null;
  switch (status?.state) {
    case 'ready':
      actions = (
        <>
          <p className="text-sm">{RESTART_NOTE}</p>
          {needsAdministrator(view) && <p className="text-sm">{PACKAGE_NOTE}</p>}
          <Button disabled={restarting} onClick={() => void model.restart()}>
            {restarting ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : <RotateCw aria-hidden className="size-4" />}
            {restarting ? 'Restarting…' : `Restart to update to v${status.offer.version}`}
          </Button>
          {restartError && <p className="text-sm text-destructive" role="alert">{restartError}</p>}
        </>
      );
      break;
    case 'available':
    case 'failed':
      actions = (
        <>
          {status.state === 'failed' && <p className="text-sm text-destructive">The download failed: {status.why}</p>}
          <Button onClick={() => model.download()}>
            <Download aria-hidden className="size-4" />
            {` Download and install v${status.offer.version}`}
          </Button>
        </>
      );
      break;
    case 'downloading':
      actions = (
        <>
          <p className="text-sm">
            Downloading v{status.offer.version}: {progressText(status.done, status.total)}
          </p>
          {status.total !== null && status.total > 0 && <ProgressBar label="Download" percent={(100 * status.done) / status.total} />}
          <Button variant="outline" onClick={() => model.cancel()}>
            Cancel
          </Button>
        </>
      );
      break;
    case 'manual':
      actions = (
        <>
          <p className="text-sm">
            v{status.offer.version} can't be installed by the app ({status.why}). Download it{manualEnding(view, status.command)}
          </p>
          {status.command && <CommandBlock command={status.command} />}
        </>
      );
      break;
  }

  return (
    <div className="space-y-3" data-testid="compatibility-update-actions">
      {actions}
      <Button variant={actions && status?.state !== 'manual' ? 'outline' : 'primary'} onClick={openDownloadPage}>
        <Download aria-hidden className="size-4" />
        {' Download the configurator'}
      </Button>
    </div>
  );
}
