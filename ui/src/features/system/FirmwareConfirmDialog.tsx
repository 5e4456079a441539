import { Button } from '../../components/Button';
import { Dialog } from '../../components/Dialog';
import type { FirmwareInformation } from '../../lib/firmware';
import { confirmationTexts, type Choice } from '../../lib/firmwareChoices';

export function FirmwareConfirmDialog({
  target,
  installed,
  onCancel,
  onConfirm,
}: {
  target: Choice | null;
  installed: FirmwareInformation | null;
  onCancel: () => void;
  onConfirm: (target: Choice) => void;
}) {
  const texts = target ? confirmationTexts(target, installed) : null;
  return (
    <Dialog
      open={target !== null}
      onOpenChange={(next) => !next && onCancel()}
      title={texts?.title ?? ''}
      testId="firmware-confirm-dialog"
      footer={
        <>
          <Button variant="outline" onClick={onCancel}>
            Cancel
          </Button>
          <Button onClick={() => target && onConfirm(target)} data-testid="firmware-confirm">
            {texts?.confirm}
          </Button>
        </>
      }
    >
      <div className="space-y-3 text-sm">
        <p>The update takes about a minute. The pedal restarts and doesn't work in games until it is done.</p>
        <p className="font-bold">Keep the pedal plugged in until the update has finished.</p>
        <p>Profiles, calibration and the brake settings stay on the pedal.</p>
        {texts?.warnings.map((warning) => (
          <p key={warning} className="rounded-lg border border-amber-500/40 bg-amber-500/10 p-3">
            {warning}
          </p>
        ))}
      </div>
    </Dialog>
  );
}
