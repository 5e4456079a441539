import { Gauge, LoaderCircle } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { Dialog } from '../../components/Dialog';
import { useSession, useSessionState } from '../../components/session';
import type { BrakeCorrection } from '../../lib/brake/correction';
import { stillProblem } from '../../lib/calibration/still';
import { checkPreload, IMPOSSIBLE_TEXT, measuredPreload, NEGATIVE_TEXT, preloadLimits, preloadToUse, type PreloadCheck } from '../../lib/mechanism/preload';
import type { SliderDescription } from '../../lib/mechanism/types';

type Phase =
  | { step: 'ready'; problem: string | null }
  | { step: 'measuring' }
  | { step: 'measured'; preloadN: number; sensorKg: number; check: PreloadCheck };

// " Measure" under the brake's preload slider: the springs' force on the load cell at rest, read from the
// pedal, turned into the preload that gives that force in this setup.
export function PreloadMeasure({
  config,
  slider,
  summary,
  correction,
  onUse,
}: {
  config: Record<string, unknown>;
  slider: SliderDescription;
  summary: Record<string, unknown> | null | undefined;
  correction: BrakeCorrection | null;
  onUse: (preloadN: number) => void;
}) {
  const session = useSession();
  const { status, brake } = useSessionState();
  const [open, setOpen] = useState(false);
  const [phase, setPhase] = useState<Phase>({ step: 'ready', problem: null });

  const connected = status === 'connected';
  const why = !connected
    ? 'Connect your pedal to measure the preload.'
    : !brake.measured
      ? "First measure your brake's zero point, with the spring assembly removed."
      : !correction
        ? 'Waiting for the foot force calibration of this setup.'
        : null;

  async function measure() {
    if (!correction) return;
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
    const setupPreloadN = typeof config.preload === 'number' ? config.preload : 0;
    const result = measuredPreload({ average: results.ch2.average, zero: brake.zero, restSensorKg: correction.rest.loadCellKgf, setupPreloadN });
    if (result.kind === 'impossible') setPhase({ step: 'ready', problem: IMPOSSIBLE_TEXT });
    else if (result.kind === 'negative') setPhase({ step: 'ready', problem: NEGATIVE_TEXT });
    else setPhase({ step: 'measured', ...result, check: checkPreload(result.preloadN, preloadLimits(summary, slider)) });
  }

  const use = (check: Exclude<PreloadCheck, { kind: 'tooHigh' }>) => {
    onUse(preloadToUse(check, slider));
    setOpen(false);
  };

  return (
    <>
      <Button
        variant="ghost"
        className="px-2 py-1 text-xs"
        disabled={why !== null}
        title={why ?? 'Measures how hard the springs press on the brake sensor at rest, and sets the spring preload to match.'}
        onClick={() => {
          setPhase({ step: 'ready', problem: null });
          setOpen(true);
        }}
        data-testid="measure-preload"
      >
        <Gauge aria-hidden className="size-3.5" /> Measure
      </Button>
      <Dialog
        open={open}
        onOpenChange={(next) => phase.step !== 'measuring' && setOpen(next)}
        title="Measure Spring Preload"
        description="Measures how hard the springs press on the brake sensor at rest, and sets the spring preload to match."
        dismissible={phase.step !== 'measuring'}
        testId="preload-dialog"
        footer={
          phase.step === 'measured' ? (
            <>
              <Button variant="outline" onClick={() => void measure()} data-testid="preload-measure-again">
                Measure again
              </Button>
              <Button
                disabled={phase.check.kind === 'tooHigh'}
                onClick={() => phase.check.kind !== 'tooHigh' && use(phase.check)}
                data-testid="preload-use"
              >
                Use it
              </Button>
            </>
          ) : (
            <Button onClick={() => void measure()} disabled={phase.step === 'measuring' || !correction} data-testid="preload-measure">
              {phase.step === 'measuring' && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
              {phase.step === 'measuring' ? 'Measuring…' : 'Measure'}
            </Button>
          )
        }
      >
        {phase.step === 'measured' ? (
          <div className="space-y-3 text-sm" data-testid="preload-result">
            <div className="flex items-baseline justify-between rounded-lg bg-foreground/5 px-4 py-3">
              <span className="text-muted-foreground">Measured preload</span>
              <span className="font-mono text-lg tabular-nums" data-testid="preload-measured">
                {phase.preloadN.toFixed(1)} N
              </span>
            </div>
            <p data-testid="preload-sensor">The sensor reads {phase.sensorKg.toFixed(2)} kg at rest.</p>
            {phase.check.kind !== 'fine' && (
              <p role="alert" className={phase.check.kind === 'tooHigh' ? 'text-destructive' : 'text-amber-700 dark:text-amber-400'} data-testid="preload-check">
                {phase.check.text}
              </p>
            )}
          </div>
        ) : (
          <div className="space-y-3 text-sm">
            <p className="rounded-lg border border-amber-500/50 bg-amber-500/10 p-3">Fully release the brake pedal. Don&apos;t touch it.</p>
            {phase.step === 'ready' && phase.problem && (
              <p role="alert" className="text-destructive" data-testid="preload-problem">
                {phase.problem}
              </p>
            )}
          </div>
        )}
      </Dialog>
    </>
  );
}
