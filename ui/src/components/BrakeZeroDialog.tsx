import { CheckCircle2, LoaderCircle } from 'lucide-react';
import { useState } from 'react';

import { minFromMeasurement, stillProblem } from '../lib/calibration/still';
import { errorText } from '../lib/errorText';
import { withThousands } from '../lib/output';
import { Button } from './Button';
import { Dialog } from './Dialog';
import { useSession, useSessionState } from './session';
import { useRecentReadings } from './useRecentReadings';

type Phase = { step: 'ready'; problem: string | null } | { step: 'measuring' } | { step: 'saving' } | { step: 'saved' };

// "Brake Zero Calibration": measures the brake's reading with nothing pressing on the load cell and makes it
// the brake zero.
export function BrakeZeroDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const session = useSession();
  const { firmware } = useSessionState();
  const recent = useRecentReadings('ch2', 20);
  const [phase, setPhase] = useState<Phase>({ step: 'ready', problem: null });
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setPhase({ step: 'ready', problem: null });
  }
  const filtered = recent.length > 0 ? Math.round(recent.reduce((sum, value) => sum + value, 0) / recent.length) : null;
  const onPedal = firmware !== null && session.hasFeature('brakeZeroOnPedal');

  async function setZeroPoint() {
    setPhase({ step: 'measuring' });
    const results = await session.measureStill(['ch2']);
    if (!results?.ch2) {
      setPhase({ step: 'ready', problem: null });
      return;
    }
    const problem = stillProblem(results.ch2);
    if (problem) {
      setPhase({ step: 'ready', problem });
      return;
    }
    setPhase({ step: 'saving' });
    try {
      await session.setBrakeZero(minFromMeasurement(results.ch2, false));
      setPhase({ step: 'saved' });
    } catch (error) {
      console.error('[BrakeZero] Saving the zero point failed:', errorText(error));
      setPhase({ step: 'ready', problem: `Couldn't save the zero point: ${errorText(error)}` });
    }
  }

  const busy = phase.step === 'measuring' || phase.step === 'saving';
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && !busy && onClose()}
      title="Brake Zero Calibration"
      testId="brake-zero-dialog"
      footer={
        phase.step === 'saved' ? (
          <Button onClick={onClose}>Finish</Button>
        ) : (
          <>
            <Button variant="outline" onClick={onClose} disabled={busy}>
              Cancel
            </Button>
            <Button onClick={() => void setZeroPoint()} disabled={busy} data-testid="set-zero-point">
              {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
              {phase.step === 'measuring' ? 'Measuring…' : phase.step === 'saving' ? 'Saving...' : 'Set 0kg Point'}
            </Button>
          </>
        )
      }
    >
      {phase.step === 'saved' ? (
        <div className="flex gap-3 rounded-lg border border-green-500/40 bg-green-500/10 p-4" role="status">
          <CheckCircle2 aria-hidden className="mt-0.5 size-5 shrink-0 text-green-600 dark:text-green-400" />
          <div className="space-y-1 text-sm">
            <h3 className="text-base">Zero Point Saved</h3>
            <p>
              {onPedal
                ? 'The zero point is stored on your pedal, so it stays with the pedal on every computer. You may reassemble the brake pedal.'
                : 'The zero point is stored in this app on this computer, for this pedal. You may reassemble the brake pedal.'}
            </p>
          </div>
        </div>
      ) : (
        <div className="space-y-4 text-sm">
          <p>
            To accurately measure braking force in kilograms, we need to know the exact reading of the brake when{' '}
            <strong>zero mechanical load</strong> is applied.
          </p>
          <div className="rounded-lg border border-amber-500/50 bg-amber-500/10 p-3">
            <p className="font-semibold text-amber-700 dark:text-amber-400">Action Required:</p>
            <p>
              Please completely remove the spring assembly (including the rod) from the brake pedal. Ensure absolutely
              nothing is pressing against the load cell.
            </p>
          </div>
          <div className="flex items-baseline justify-between rounded-lg bg-foreground/5 px-4 py-3">
            <span className="text-muted-foreground">Filtered Load Cell Raw</span>
            <span className="font-mono text-lg tabular-nums" data-testid="filtered-brake-raw">
              {filtered === null ? '–' : withThousands(filtered)}
            </span>
          </div>
          {phase.step === 'ready' && phase.problem && (
            <p role="alert" className="text-destructive" data-testid="brake-zero-problem">
              {phase.problem}
            </p>
          )}
        </div>
      )}
    </Dialog>
  );
}
