import { Check, ChevronDown, Circle, FileDown, LoaderCircle, RotateCcw, X } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { Button } from '../../components/Button';
import { Dialog } from '../../components/Dialog';
import { ProgressBar } from '../../components/ProgressBar';
import { runsText, type RunState } from '../../lib/firmwareUpdate/run';
import { failureHints, hasPercent, stepState, updateSteps, type StepState } from '../../lib/firmwareUpdate/steps';
import { saveFile } from '../../lib/saveFile';
import { FirmwareProfilesCheck } from './FirmwareProfilesCheck';

const today = () => new Date().toISOString().slice(0, 10);

const STATE_ICONS: Record<StepState, ReactNode> = {
  done: <Check aria-hidden className="size-4 text-green-600 dark:text-green-400" />,
  active: <LoaderCircle aria-hidden className="size-4 animate-spin text-primary" />,
  failed: <X aria-hidden className="size-4 text-destructive" />,
  pending: <Circle aria-hidden className="size-3 text-muted-foreground" />,
};

// Seconds spent in the current step, for the steps that only wait.
function useElapsedSeconds(since: number, ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [ticking]);
  return Math.max(0, Math.floor((now - since) / 1000));
}

export function FirmwareRunDialog({
  state,
  open,
  onRetry,
  onRestoreProfiles,
  onClose,
}: {
  state: RunState;
  open: boolean;
  onRetry: () => void;
  onRestoreProfiles: () => void;
  onClose: () => void;
}) {
  const [details, setDetails] = useState(false);
  const [shownRun, setShownRun] = useState(state.number);
  if (shownRun !== state.number) {
    // Each run starts with its log folded away.
    setShownRun(state.number);
    setDetails(false);
  }
  const logEnd = useRef<HTMLPreElement>(null);
  useEffect(() => {
    if (details) logEnd.current?.scrollTo({ top: logEnd.current.scrollHeight });
  }, [details, state.log]);

  const { target, result, step } = state;
  // Restoring the profiles holds the dialog open as the update itself does.
  const running = result === null || state.restore?.kind === 'restoring';
  const waiting = result === null && (step === 'backup' || step === 'restart' || step === 'verify' || step === 'profiles');
  const elapsed = useElapsedSeconds(state.stepStartedAt, waiting);
  if (!target) return null;

  const steps = updateSteps(state.os);
  const outcome = result?.kind ?? null;
  const title = result === null ? `Updating the pedal to ${target.version}` : outcome === 'success' ? 'Firmware updated' : 'The update failed';
  const failure = result?.kind === 'failure' ? result : null;

  const saveLog = () =>
    void saveFile({
      suggestedName: `VKT_FirmwareUpdate_${today()}.txt`,
      filterName: 'Text file',
      extensions: ['txt'],
      contents: `${state.log.join('\n')}\n`,
    });

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && !running && onClose()}
      dismissible={!running}
      title={title}
      testId="firmware-run-dialog"
      footer={
        !running && (
          <>
            {failure && (
              <Button variant="outline" onClick={onRetry}>
                <RotateCcw aria-hidden className="size-4" />
                Try again
              </Button>
            )}
            <Button onClick={onClose}>Close</Button>
          </>
        )
      }
    >
      <div className="space-y-4 text-sm">
        <ol className="space-y-2" data-testid="firmware-steps">
          {steps.map(({ id, label }) => {
            const shown = stepState(steps, id, step, outcome);
            const percent = id === 'download' ? state.downloadPercent : state.writePercent;
            return (
              <li key={id} data-step={id} data-state={shown} className="space-y-1.5">
                <div className="flex items-center gap-3">
                  <span className="flex size-5 shrink-0 items-center justify-center">{STATE_ICONS[shown]}</span>
                  <span className={shown === 'pending' ? 'text-muted-foreground' : shown === 'failed' ? 'text-destructive' : ''}>
                    {label}
                  </span>
                  {(shown === 'active' || shown === 'failed') && hasPercent(id) && (
                    <span className="ml-auto tabular-nums text-muted-foreground" data-testid={`step-percent-${id}`}>
                      {percent} %
                    </span>
                  )}
                  {shown === 'active' && waiting && id === step && (
                    <span className="ml-auto tabular-nums text-muted-foreground">{elapsed} s</span>
                  )}
                </div>
                {shown === 'active' && hasPercent(id) && (
                  <div className="pl-8">
                    <ProgressBar label={label} percent={percent} testId={`step-progress-${id}`} />
                  </div>
                )}
              </li>
            );
          })}
        </ol>

        {state.note && (
          <p className="rounded-lg border border-amber-500/40 bg-amber-500/10 p-3" role="status">
            {state.note}
          </p>
        )}
        {running && <p className="font-bold">Keep the pedal plugged in.</p>}
        {result?.kind === 'success' && (
          <>
            <p className="text-green-700 dark:text-green-400" role="status" data-testid="firmware-run-result">
              The pedal runs firmware {runsText(result.firmware)}.
            </p>
            <FirmwareProfilesCheck check={result.profiles} restore={state.restore} onRestore={onRestoreProfiles} />
          </>
        )}
        {failure && (
          <div className="space-y-2" role="alert" data-testid="firmware-run-result">
            <p className="text-destructive">{failure.message}</p>
            {failure.failure?.inUpdateMode && (
              <p>The pedal may still be in update mode: try again, or unplug it and plug it back in to start the firmware it had.</p>
            )}
            {failureHints(state.os, failure.failure?.code).map((hint) => (
              <p key={hint} className="text-muted-foreground">
                {hint}
              </p>
            ))}
          </div>
        )}

        <div className="space-y-2">
          <div className="flex items-center justify-between gap-2">
            <button
              type="button"
              className="inline-flex items-center gap-1 text-primary"
              aria-expanded={details}
              onClick={() => setDetails(!details)}
              data-testid="firmware-log-toggle"
            >
              <ChevronDown aria-hidden className={`size-4 transition-transform ${details ? 'rotate-180' : ''}`} /> Details
            </button>
            {details && state.log.length > 0 && (
              <Button variant="ghost" className="py-1" onClick={saveLog}>
                <FileDown aria-hidden className="size-4" />
                Save log
              </Button>
            )}
          </div>
          {details && (
            <pre
              ref={logEnd}
              data-testid="firmware-log"
              className="max-h-56 overflow-auto rounded-md border border-border bg-card p-3 font-mono text-xs whitespace-pre-wrap"
            >
              {state.log.join('\n') || '…'}
            </pre>
          )}
        </div>
      </div>
    </Dialog>
  );
}
