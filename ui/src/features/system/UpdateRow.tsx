import { Download, LoaderCircle, RefreshCw, Sparkles } from 'lucide-react';

import { useAppUpdate, useAppUpdateModel } from '../../components/appUpdate';
import { Button } from '../../components/Button';
import { ProgressBar } from '../../components/ProgressBar';
import { SwitchRow } from '../../components/SwitchRow';
import { isTroubleState, statusText } from '../../lib/appUpdate/rules';

// The configurator's own updates: the offer, the state of the check and download, and the automatic download.
export function UpdateRow() {
  const model = useAppUpdateModel();
  const { view, offer, checking, settingError } = useAppUpdate();
  const status = view?.status;
  const downloading = status?.state === 'downloading';

  return (
    <div className="space-y-3" data-testid="update-row">
      {offer && (
        <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-primary/30 bg-primary/8 px-3 py-2">
          <span className="flex items-center gap-2 text-sm text-primary" style={{ fontFamily: 'var(--font-heading)' }}>
            <Sparkles aria-hidden className="size-4" />
            {' Update Available!'}
          </span>
          <Button className="py-1.5" onClick={() => model.openDialog()}>
            {status?.state === 'ready' ? 'Restart to update' : `Review v${offer.version}`}
          </Button>
        </div>
      )}
      {view?.available && status && (
        <>
          <div className="flex flex-wrap items-center justify-between gap-3">
            <p
              data-testid="update-status"
              role="status"
              className={`text-sm ${isTroubleState(status) ? 'text-destructive' : 'text-muted-foreground'}`}
            >
              {statusText(status) ?? 'Updates'}
            </p>
            <div className="flex flex-wrap gap-2">
              {downloading && (
                <Button variant="outline" className="py-1.5" onClick={() => model.cancel()}>
                  Cancel
                </Button>
              )}
              {(status.state === 'available' || status.state === 'failed') && !view.debug && (
                <Button variant="outline" className="py-1.5" onClick={() => model.download()}>
                  <Download aria-hidden className="size-4" />
                  {status.state === 'failed' ? 'Try again' : 'Download and install'}
                </Button>
              )}
              <Button
                variant="outline"
                className="py-1.5"
                disabled={checking || status.state === 'checking' || downloading}
                onClick={() => void model.checkNow()}
              >
                {checking || status.state === 'checking' ? (
                  <LoaderCircle aria-hidden className="size-4 animate-spin" />
                ) : (
                  <RefreshCw aria-hidden className="size-4" />
                )}
                {' Check for updates'}
              </Button>
            </div>
          </div>
          {status.state === 'downloading' && status.total !== null && status.total > 0 && (
            <ProgressBar label="Download" percent={(100 * status.done) / status.total} testId="update-progress" />
          )}
          <SwitchRow
            checked={view.autoDownload}
            onChange={(on) => void model.setAutoDownload(on)}
            label="Download updates automatically"
            description="Download new versions in the background. The app asks before it restarts into one."
            testId="auto-download"
          />
          {settingError && <p className="text-sm text-destructive">{settingError}</p>}
        </>
      )}
    </div>
  );
}
