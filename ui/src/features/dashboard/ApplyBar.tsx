import { Check, LoaderCircle, RotateCcw, Upload } from 'lucide-react';

import { Button } from '../../components/Button';
import { useSession, useSessionState } from '../../components/session';
import { displayName } from '../../lib/presetNames';
import { applyState, applyText } from './applyState';

const dot: Record<string, string> = {
  connecting: 'bg-yellow-400 animate-pulse',
  connected: 'bg-green-500',
};

export function ApplyBar() {
  const session = useSession();
  const state = useSessionState();
  const { status, dirty, loadedSlot, activeSlot, presetNames } = state;
  const connected = status === 'connected';
  const apply = applyState(state);

  // Opaque, with no backdrop blur and no blurred shadow: drawn in software, both are worked out again
  // whenever the page under the bar is repainted, which the live meters do every frame.
  return (
    <div
      data-testid="apply-bar"
      className="sticky top-0 z-10 flex flex-wrap items-center justify-between gap-3 rounded-xl border border-border bg-background px-4 py-3"
    >
      <div className="flex flex-wrap items-center gap-3">
        <span className="text-lg" style={{ fontFamily: 'var(--font-heading)' }}>
          <span className="text-primary">Vektorik</span> Pedals
        </span>
        <span className="flex items-center gap-2 text-xs uppercase tracking-wide text-muted-foreground" data-testid="connection-status">
          <span aria-hidden className={`size-2.5 rounded-full ${dot[status] ?? 'bg-red-500'}`} />
          {status === 'connecting' ? 'Establishing Link...' : status}
        </span>
        {connected && (
          <span data-testid="active-profile" className="rounded-md bg-primary/15 px-2 py-0.5 text-xs text-primary" style={{ fontFamily: 'var(--font-heading)' }}>
            PROFILE ACTIVE: P{activeSlot} ({displayName(presetNames[activeSlot - 1], activeSlot).toUpperCase()})
          </span>
        )}
      </div>
      <div className="ml-auto flex items-center gap-2">
        {dirty && connected && (
          <>
            <Button variant="outline" className="px-2.5" title="Revert Edits" aria-label="Revert Edits" onClick={() => void session.revert()} data-testid="revert">
              <RotateCcw aria-hidden className="size-4" />
            </Button>
            <span className="animate-pulse rounded-full bg-amber-500/15 px-3 py-1 text-xs text-amber-600 dark:text-amber-400" style={{ fontFamily: 'var(--font-heading)' }}>
              Unapplied Changes
            </span>
          </>
        )}
        <Button
          data-testid="apply"
          data-state={apply}
          disabled={apply !== 'apply'}
          variant={apply === 'applied' || apply === 'upToDate' ? 'outline' : 'primary'}
          onClick={() => void session.apply()}
        >
          {apply === 'applying' ? (
            <LoaderCircle aria-hidden className="size-4 animate-spin" />
          ) : apply === 'applied' || apply === 'upToDate' ? (
            <Check aria-hidden className="size-4" />
          ) : (
            <Upload aria-hidden className="size-4" />
          )}
          {applyText(apply, loadedSlot, presetNames)}
        </Button>
      </div>
    </div>
  );
}
