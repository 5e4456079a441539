// The steps of a firmware update as the run dialog lists them, and what a step shows while it runs.
import type { PlatformInfo } from '../../bridge';

export type Os = PlatformInfo['os'];
export type StepId = 'drivers' | 'download' | 'backup' | 'detach' | 'write' | 'restart' | 'verify' | 'profiles';

export interface Step {
  id: StepId;
  label: string;
}

const LABELS: Record<Exclude<StepId, 'drivers'>, string> = {
  download: 'Download and check the firmware',
  backup: 'Keep a copy of the profiles',
  detach: 'Switch the pedal to update mode',
  write: 'Write the firmware',
  restart: 'Restart: the pedal installs the firmware (10-20 s)',
  verify: 'Reconnect and check the version',
  profiles: 'Compare the profiles with the copy',
};

// A Mac needs no drivers, so its update has no such step; Linux checks access to the pedal instead.
export function updateSteps(os: Os): Step[] {
  const rest = (Object.keys(LABELS) as (keyof typeof LABELS)[]).map((id) => ({ id, label: LABELS[id] }));
  if (os === 'macos') return rest;
  const drivers = os === 'linux' ? 'Check access to the pedal' : 'Check the USB drivers';
  return [{ id: 'drivers', label: drivers }, ...rest];
}

export type StepState = 'done' | 'active' | 'failed' | 'pending';

// Done when the run succeeded or the step lies before the current one; the current one is active, or failed
// once the run has failed.
export function stepState(steps: Step[], step: StepId, current: StepId | null, outcome: 'success' | 'failure' | null): StepState {
  if (outcome === 'success') return 'done';
  const at = steps.findIndex((candidate) => candidate.id === step);
  const now = current === null ? -1 : steps.findIndex((candidate) => candidate.id === current);
  if (at < now) return 'done';
  if (at > now) return 'pending';
  return outcome === 'failure' ? 'failed' : 'active';
}

// Download and write show their percent with a bar.
export const hasPercent = (step: StepId) => step === 'download' || step === 'write';

// The failure codes the statistics know; anything else is counted as "failed".
const KNOWN_FAILURES = new Set(['timeout', 'severalPedals', 'noAccess', 'updateModeDriver', 'noPedal', 'writeFailed']);

// The steps the statistics know are the flashing's own: comparing the profiles comes after a verified flash,
// and a run that ends while keeping the copy has not touched the pedal, so it sends no record.
export function statisticsStep(step: StepId): StepId | null {
  if (step === 'backup') return null;
  return step === 'profiles' ? 'verify' : step;
}

export const statisticsResult = (code: string | null | undefined): string => (code && KNOWN_FAILURES.has(code) ? code : 'failed');

// Hints below a failure: where on this page the fix is.
export function failureHints(os: Os, code: string | null | undefined): string[] {
  if (os === 'windows' && (code === 'noPedal' || code === 'updateModeDriver')) {
    return ['The USB drivers can be reinstalled under Hardware Tools on this page.'];
  }
  if (os === 'linux' && (code === 'noAccess' || code === 'updateModeDriver')) {
    return ['Hardware Tools → USB access on this page sets up access to the pedal.'];
  }
  return [];
}
