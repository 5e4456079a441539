import { History, LoaderCircle } from 'lucide-react';

import { Button } from '../../components/Button';
import { changedText, restoredText, type ProfilesCheck, type RestoreState } from '../../lib/firmwareUpdate/profiles';

// Below a finished update: what the new firmware did to the profiles, measured against the copy kept before
// it, and the offer to put back what it reset. Nothing is written back until the user asks.
export function FirmwareProfilesCheck({
  check,
  restore,
  onRestore,
}: {
  check: ProfilesCheck;
  restore: RestoreState | null;
  onRestore: () => void;
}) {
  if (check.kind === 'same') {
    return (
      <p className="text-muted-foreground" data-testid="firmware-profiles-check" data-state="same">
        Your profiles and brake settings are as they were before the update.
      </p>
    );
  }
  if (check.kind === 'notKept') {
    return (
      <p className="text-muted-foreground" data-testid="firmware-profiles-check" data-state="notKept">
        No copy of the profiles was kept before the update: {check.reason}
      </p>
    );
  }
  if (check.kind === 'uncompared') {
    return (
      <p className="text-muted-foreground" data-testid="firmware-profiles-check" data-state="uncompared">
        The profiles couldn't be compared with the copy from before the update: {check.message} Check them on the dashboard.
      </p>
    );
  }

  const restoring = restore?.kind === 'restoring';
  const tone = restore?.kind === 'restored' ? 'border-green-600/40 bg-green-600/10' : 'border-amber-500/40 bg-amber-500/10';
  return (
    <div
      className={`space-y-2 rounded-lg border p-3 ${tone}`}
      role="status"
      data-testid="firmware-profiles-check"
      data-state={restore?.kind ?? 'offered'}
    >
      {restore?.kind === 'restored' ? (
        <p className="text-green-700 dark:text-green-400">{restoredText(restore.profiles, restore.settings)}</p>
      ) : (
        <>
          <p className="font-medium">{changedText(check.profiles, check.settings)}</p>
          <p>
            A copy from before the update (firmware {check.firmware}) is kept on this computer. Restore it to put them back as they
            were, or close to keep them as the new firmware left them.
          </p>
          {restore?.kind === 'failed' && <p className="text-destructive">Restoring failed: {restore.message} Try again.</p>}
          <Button variant="outline" onClick={onRestore} disabled={restoring} data-testid="firmware-restore-profiles">
            {restoring ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : <History aria-hidden className="size-4" />}
            {restoring ? 'Restoring…' : 'Restore from the copy'}
          </Button>
        </>
      )}
    </div>
  );
}
