import { LoaderCircle, RotateCcw } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import { useBrakeConversion } from '../../../components/brakeForce';
import { Button } from '../../../components/Button';
import { CheckboxField } from '../../../components/CheckboxField';
import { Dialog } from '../../../components/Dialog';
import { useLive, useSession, useSessionState } from '../../../components/session';
import type { Range } from '../../../lib/calibration/fields';
import {
  baseMinimums,
  brakeRange,
  brakeSlackMinimum,
  shownBrakeForce,
  travelPercent,
  travelRange,
  WIZARD_LAST_STEP,
  type BaseMinimums,
} from '../../../lib/calibration/wizard';
import { errorText } from '../../../lib/errorText';
import type { ChannelKey } from '../../../lib/pedal';
import { displayName } from '../../../lib/presetNames';
import type { CalibrationValues } from '../../../lib/session/pedalSession';
import { readText, removeKey, writeText } from '../../../lib/storage';
import { SaveOutcome, SaveProfileStep } from './SaveSteps';
import { usePeak } from './usePeak';
import { useDetected } from './useWizardDetection';
import { SKIP_WIZARD_KEY } from './useWizardOpen';

type Step = 0 | 1 | 2 | 3 | 4 | 5 | 6 | 7;

interface Measured {
  throttle?: Range;
  brake?: Range;
  clutch?: Range;
}

export type Outcome = { saved: true; renameFailed: boolean } | { saved: false; text: string } | null;

// Which channel's peak a step captures.
const PEAK_OF: Partial<Record<Step, ChannelKey>> = { 3: 'ch3', 4: 'ch2', 5: 'ch1' };

// "Initial Calibration Wizard": measures the three channels in guided steps and saves the result into a
// preset slot. Nothing is written before the last step; what it measured lives only here.
export function CalibrationWizard({ onClose }: { onClose: () => void }) {
  const session = useSession();
  const state = useSessionState();
  const conversion = useBrakeConversion();
  const live = useLive();
  const detected = { ch1: useDetected('ch1'), ch2: useDetected('ch2'), ch3: useDetected('ch3') };

  const [step, setStep] = useState<Step>(0);
  const [deadzones, setDeadzones] = useState(true);
  const [skipWizard, setSkipWizard] = useState(() => readText(SKIP_WIZARD_KEY) === 'true');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [base, setBase] = useState<BaseMinimums | null>(null);
  const [brakeMinimum, setBrakeMinimum] = useState(0);
  const [measured, setMeasured] = useState<Measured>({});
  const [slot, setSlot] = useState(state.loadedSlot);
  const [name, setName] = useState('');
  const [outcome, setOutcome] = useState<Outcome>(null);
  const { peak, reset } = usePeak(PEAK_OF[step] ?? null);

  const go = (next: Step) => {
    setProblem(null);
    setStep(next);
  };

  function changeSkip(on: boolean) {
    setSkipWizard(on);
    if (on) writeText(SKIP_WIZARD_KEY, 'true');
    else removeKey(SKIP_WIZARD_KEY);
  }

  async function setBaseMinimums() {
    setBusy(true);
    setProblem(null);
    const channels: ChannelKey[] = detected.ch1 ? ['ch1', 'ch2', 'ch3'] : ['ch2', 'ch3'];
    const results = await session.measureStill(channels);
    setBusy(false);
    if (!results?.ch2 || !results.ch3) return;
    const outcome = baseMinimums({ ch1: results.ch1, ch2: results.ch2, ch3: results.ch3 });
    if ('problem' in outcome) {
      setProblem(outcome.problem);
      return;
    }
    setBase(outcome.minimums);
    go(2);
  }

  async function setBrakeDeadzone() {
    if (!base) return;
    setBusy(true);
    setProblem(null);
    const results = await session.measureStill(['ch2']);
    setBusy(false);
    if (!results?.ch2) return;
    const outcome = brakeSlackMinimum(results.ch2, base.brakeDeviation);
    if ('problem' in outcome) {
      setProblem(outcome.problem);
      return;
    }
    setBrakeMinimum(outcome.minimum);
    reset('ch3');
    go(3);
  }

  function confirmThrottle() {
    if (!base) return;
    setMeasured((before) => ({ ...before, throttle: travelRange(base.throttle, peak, deadzones) }));
    reset('ch2');
    go(4);
  }

  function confirmBrake() {
    setMeasured((before) => ({ ...before, brake: brakeRange(brakeMinimum, peak) }));
    if (detected.ch1) {
      reset('ch1');
      go(5);
    } else {
      enterSave();
    }
  }

  function confirmClutch() {
    if (!base) return;
    setMeasured((before) => ({ ...before, clutch: travelRange(base.clutch, peak, deadzones) }));
    enterSave();
  }

  function enterSave() {
    setSlot(state.loadedSlot);
    setName(displayName(state.presetNames[state.loadedSlot - 1], state.loadedSlot));
    go(6);
  }

  async function save() {
    go(7);
    setOutcome(null);
    const failed = () => {
      const { applyProblem, lastError } = session.getState();
      return applyProblem ?? `The save didn't finish${lastError ? ` (${lastError})` : ''}. Check the USB connection and try again.`;
    };
    try {
      let renameFailed = false;
      const wanted = name.trim();
      if (wanted !== '' && wanted !== (session.getState().presetNames[slot - 1] ?? '')) {
        renameFailed = !(await session.rename(slot, wanted));
      }
      const values: CalibrationValues[] = [];
      if (measured.throttle) values.push({ channel: 2, ...measured.throttle });
      if (measured.brake) values.push({ channel: 1, ...measured.brake });
      if (measured.clutch) values.push({ channel: 0, ...measured.clutch });
      if (await session.saveCalibration(slot, values)) {
        writeText(SKIP_WIZARD_KEY, 'true');
        setOutcome({ saved: true, renameFailed });
      } else {
        setOutcome({ saved: false, text: failed() });
      }
    } catch (error) {
      console.error('[Wizard] Saving the calibration failed:', errorText(error));
      setOutcome({ saved: false, text: failed() });
    }
  }

  const missingCritical = !detected.ch2 || !detected.ch3;
  const reading = (key: ChannelKey) => live.raw[key];
  const minimumOf = (key: ChannelKey) => (key === 'ch3' ? base?.throttle : base?.clutch) ?? 0;

  let body: ReactNode;
  let footer: ReactNode;
  switch (step) {
    case 0:
      body = (
        <div className="space-y-5">
          <p>
            Welcome to Vektorik! Let's calibrate your pedals to ensure maximum precision. We will guide you through setting your
            deadzones and maximum travel distances.
          </p>
          <div className="grid grid-cols-3 gap-3">
            <DetectionBox name="Clutch" detected={detected.ch1} absent="N/A" testId="detect-ch1" />
            <DetectionBox name="Brake" detected={detected.ch2} absent="MISSING" testId="detect-ch2" />
            <DetectionBox name="Throttle" detected={detected.ch3} absent="MISSING" testId="detect-ch3" />
          </div>
          {missingCritical && (
            <div role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm" data-testid="missing-hardware">
              <p className="font-semibold text-destructive">Missing Critical Hardware</p>
              <p>Both Brake and Throttle pedals must be connected to begin calibration.</p>
            </div>
          )}
          <div className="space-y-3">
            <CheckboxField
              checked={deadzones}
              onChange={setDeadzones}
              label="Auto-add 2.5% deadzones (Recommended)"
              hint="Prevents unwanted input at 0% and ensures you can easily hit 100% full throttle/clutch."
              testId="wizard-deadzones"
            />
            <CheckboxField checked={skipWizard} onChange={changeSkip} label="Do not ask me this again" testId="wizard-skip" />
          </div>
        </div>
      );
      footer = (
        <>
          <Button variant="outline" onClick={onClose}>
            Close Wizard
          </Button>
          <Button disabled={missingCritical} onClick={() => go(1)}>
            Start Calibration
          </Button>
        </>
      );
      break;
    case 1:
      body = <Instruction title="Release All Pedals">Completely remove your feet from all pedals. Do not touch them.</Instruction>;
      footer = (
        <MeasureButton busy={busy} onClick={() => void setBaseMinimums()}>
          Set Base Minimums
        </MeasureButton>
      );
      break;
    case 2:
      body = (
        <Instruction title="Remove Brake Slack">
          Rest your foot heavily on the brake to take out the slack until the pedal stiffens up. Keep your foot there and press set.
        </Instruction>
      );
      footer = (
        <MeasureButton busy={busy} onClick={() => void setBrakeDeadzone()}>
          Set Brake Deadzone
        </MeasureButton>
      );
      break;
    case 3:
    case 5: {
      const key = step === 3 ? 'ch3' : 'ch1';
      const percent = travelPercent(reading(key), minimumOf(key), peak);
      body = (
        <div className="space-y-5">
          {step === 3 ? (
            <Instruction title="Throttle Limit">
              Press the <strong>Throttle</strong> fully, hold it briefly, then release it. We will automatically capture the peak value.
            </Instruction>
          ) : (
            <Instruction title="Clutch Limit">
              Press the <strong>Clutch</strong> fully, hold briefly, then release.
            </Instruction>
          )}
          <div className="space-y-2 rounded-lg bg-foreground/5 p-4">
            <div className="flex items-baseline justify-between text-sm">
              <span className="text-muted-foreground">Live Travel vs Peak</span>
              <span className="font-mono tabular-nums" data-testid="wizard-travel">
                {percent.toFixed(0)}%
              </span>
            </div>
            <div className="h-3 overflow-hidden rounded-full bg-foreground/10">
              <div className="h-full w-full origin-left rounded-full bg-primary" style={{ transform: `scaleX(${percent / 100})` }} />
            </div>
          </div>
        </div>
      );
      footer = (
        <>
          <Button variant="ghost" onClick={() => reset(key)}>
            <RotateCcw aria-hidden className="size-4" />
            Reset Peak
          </Button>
          {step === 5 && (
            <Button variant="outline" onClick={enterSave}>
              Skip Clutch
            </Button>
          )}
          <Button onClick={step === 3 ? confirmThrottle : confirmClutch}>{step === 3 ? 'Confirm Throttle' : 'Confirm Clutch'}</Button>
        </>
      );
      break;
    }
    case 4:
      body = (
        <div className="space-y-5">
          <Instruction title="Brake Force Limit">
            Press the <strong>Brake</strong> as hard as you desire, hold briefly, then release.
          </Instruction>
          <div className="space-y-3 rounded-lg bg-foreground/5 p-4">
            <p className="text-sm text-muted-foreground">Force Measurement</p>
            <div className="grid grid-cols-2 gap-3">
              <Figure label="Live Pressure" value={shownBrakeForce(reading('ch2'), state.brake.zero, conversion)} testId="wizard-live-force" />
              <Figure label="Peak Captured" value={shownBrakeForce(peak, state.brake.zero, conversion)} testId="wizard-peak-force" />
            </div>
          </div>
        </div>
      );
      footer = (
        <>
          <Button variant="ghost" onClick={() => reset('ch2')}>
            <RotateCcw aria-hidden className="size-4" />
            Reset Peak
          </Button>
          <Button onClick={confirmBrake}>Confirm Brake Force</Button>
        </>
      );
      break;
    case 6:
      body = <SaveProfileStep slot={slot} name={name} onSlot={setSlot} onName={setName} />;
      footer = <Button onClick={() => void save()}>Save Configuration</Button>;
      break;
    case 7:
      body = <SaveOutcome outcome={outcome} />;
      footer =
        outcome === null ? null : outcome.saved ? (
          <Button onClick={onClose}>Enter Dashboard</Button>
        ) : (
          <>
            <Button variant="outline" onClick={onClose}>
              Close
            </Button>
            <Button onClick={() => void save()}>Try Again</Button>
          </>
        );
      break;
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Initial Calibration Wizard"
      description={<Progress step={step} />}
      testId="calibration-wizard"
      dismissible={false}
      footer={footer}
    >
      <div className="space-y-4 text-sm">
        {body}
        {problem && (
          <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 p-3 text-destructive" data-testid="wizard-problem">
            {problem}
          </p>
        )}
      </div>
    </Dialog>
  );
}

function Progress({ step }: { step: number }) {
  return (
    <span className="mt-2 flex items-center gap-3" data-testid="wizard-progress" data-step={step}>
      <span className="h-1.5 w-48 overflow-hidden rounded-full bg-foreground/10">
        <span className="block h-full rounded-full bg-primary transition-[width]" style={{ width: `${(step / WIZARD_LAST_STEP) * 100}%` }} />
      </span>
      <span className="font-mono text-xs tabular-nums">
        {step} / {WIZARD_LAST_STEP}
      </span>
    </span>
  );
}

function Instruction({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="space-y-2">
      <h3 className="text-lg" data-testid="wizard-step-title">
        {title}
      </h3>
      <p className="text-muted-foreground">{children}</p>
    </div>
  );
}

function DetectionBox({ name, detected, absent, testId }: { name: string; detected: boolean; absent: string; testId: string }) {
  return (
    <div
      data-testid={testId}
      className={`flex flex-col items-center gap-1 rounded-lg border p-3 ${detected ? 'border-green-500/50 bg-green-500/10' : 'border-border bg-foreground/5'}`}
    >
      <span style={{ fontFamily: 'var(--font-heading)' }}>{name}</span>
      <span className={`text-xs tracking-wide ${detected ? 'text-green-600 dark:text-green-400' : 'text-muted-foreground'}`}>
        {detected ? 'DETECTED' : absent}
      </span>
    </div>
  );
}

function Figure({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="rounded-md bg-background/60 p-3 text-center">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="font-mono text-2xl tabular-nums" data-testid={testId}>
        {value.toUpperCase()}
      </p>
    </div>
  );
}

function MeasureButton({ busy, onClick, children }: { busy: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Button disabled={busy} onClick={onClick}>
      {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
      {busy ? 'Measuring...' : children}
    </Button>
  );
}
