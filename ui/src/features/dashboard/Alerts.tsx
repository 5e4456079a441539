import { AlertTriangle, Unplug } from 'lucide-react';
import type { ReactNode } from 'react';

import { useShowDebug } from '../../components/debug';
import { useSessionState } from '../../components/session';

function Alert({ title, children, testId }: { title: string; children: ReactNode; testId: string }) {
  return (
    <div role="alert" data-testid={testId} className="flex gap-3 rounded-xl border border-destructive/40 bg-destructive/10 p-4">
      <AlertTriangle aria-hidden className="mt-0.5 size-5 shrink-0 text-destructive" />
      <div className="min-w-0 space-y-1">
        <h3 className="text-sm text-destructive">{title}</h3>
        <div className="text-sm">{children}</div>
      </div>
    </div>
  );
}

export function Alerts() {
  const { presetProblem, saveStatus, applyProblem, lastError } = useSessionState();
  const showDebug = useShowDebug();
  return (
    <>
      {presetProblem && (
        <Alert title="Pedal didn't answer" testId="preset-problem">
          <p className="flex items-center gap-2">
            <Unplug aria-hidden className="size-4 shrink-0" />
            {presetProblem}
          </p>
        </Alert>
      )}
      {saveStatus === 'error' && (
        <Alert title={applyProblem ? 'Not saved' : 'I/O Error'} testId="save-problem">
          <p>{applyProblem ?? 'Failed to write configuration stream. Verify USB integrity.'}</p>
          {showDebug && lastError && lastError !== applyProblem && (
            <pre className="mt-2 overflow-x-auto rounded-md bg-background/70 p-2 font-mono text-xs">{lastError}</pre>
          )}
        </Alert>
      )}
    </>
  );
}
