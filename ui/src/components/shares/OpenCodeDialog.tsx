import { KeyRound, LoaderCircle } from 'lucide-react';
import { useState } from 'react';

import type { ShareKind } from '../../bridge';
import { openFailureText } from '../../lib/shares/failure';
import type { OpenedShare } from '../../lib/shares/rules';
import { openShare } from '../../lib/shares/service';
import { Button } from '../Button';
import { Dialog } from '../Dialog';
import { IconTitle } from '../IconTitle';
import { SharedCodesList } from './SharedCodesList';

// Opens a share code someone gave the user. `onOpened` takes the share: it returns a message to show when
// the share can't be used here (the dialog stays), or null once it has taken it and closed this dialog.
export function OpenCodeDialog({
  onClose,
  title,
  kind,
  onOpened,
}: {
  onClose: () => void;
  title: string;
  kind: ShareKind;
  onOpened: (share: OpenedShare) => string | null;
}) {
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const blank = typed.trim() === '';

  async function open() {
    if (busy || blank) return;
    setBusy(true);
    setProblem(null);
    const outcome = await openShare(typed);
    setBusy(false);
    if ('failure' in outcome) {
      setProblem(openFailureText(outcome.failure));
      return;
    }
    const message = onOpened(outcome.ok);
    if (message !== null) setProblem(message);
  }

  return (
    <Dialog
      open
      onOpenChange={(next) => !next && !busy && onClose()}
      title={<IconTitle icon={KeyRound}>{title}</IconTitle>}
      testId="open-code-dialog"
      footer={
        <>
          <Button variant="outline" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void open()} disabled={busy || blank} data-testid="open-code-submit">
            {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
            {busy ? 'Opening…' : 'Open'}
          </Button>
        </>
      }
    >
      <div className="space-y-5">
        <label className="block space-y-1.5">
          <span className="text-sm">Code</span>
          <input
            value={typed}
            placeholder="S-XXXX-XXXX"
            onChange={(event) => setTyped(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void open();
            }}
            disabled={busy}
            autoFocus
            spellCheck={false}
            autoComplete="off"
            data-testid="open-code-field"
            className="w-full rounded-lg border border-border bg-background px-3 py-2 font-mono text-base tracking-wider uppercase placeholder:normal-case focus:outline-2 focus:outline-primary"
          />
        </label>
        {problem && (
          <p role="alert" data-testid="open-code-problem" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm">
            {problem}
          </p>
        )}
        <SharedCodesList kind={kind} />
      </div>
    </Dialog>
  );
}
