import { LoaderCircle, Share2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import type { ShareKind } from '../../bridge';
import { shortDate } from '../../lib/dates';
import { shareFailureText } from '../../lib/shares/failure';
import type { RememberedShare } from '../../lib/shares/remembered';
import { cutToCodePoints, NAME_MAX } from '../../lib/shares/rules';
import { createShare } from '../../lib/shares/service';
import { Button } from '../Button';
import { CodeText, CopyButton } from '../CopyButton';
import { Dialog } from '../Dialog';
import { IconTitle } from '../IconTitle';
import { SharedCodesList } from './SharedCodesList';

// Puts something on the maker's server under a short code: a name, then the code to hand on. Mount it
// when it opens, so that every opening starts from the default name.
export function ShareDialog({
  onClose,
  title,
  kind,
  pedal,
  defaultName,
  content,
  note,
}: {
  onClose: () => void;
  title: string;
  kind: ShareKind;
  pedal: string | null;
  defaultName: string;
  content: unknown;
  note?: ReactNode;
}) {
  const [name, setName] = useState(() => cutToCodePoints(defaultName));
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [shared, setShared] = useState<RememberedShare | null>(null);
  const blank = name.trim() === '';

  async function share() {
    setBusy(true);
    setProblem(null);
    const outcome = await createShare({ kind, pedal, name, content });
    setBusy(false);
    if ('failure' in outcome) setProblem(shareFailureText(outcome.failure));
    else setShared(outcome.ok);
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title={<IconTitle icon={Share2}>{title}</IconTitle>}
      testId="share-dialog"
      keepOnOutsideClick
      footer={
        shared ? (
          <Button onClick={onClose}>Done</Button>
        ) : (
          <>
            <Button variant="outline" onClick={onClose} disabled={busy}>
              Cancel
            </Button>
            <Button onClick={() => void share()} disabled={busy || blank} data-testid="share-submit">
              {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
              {busy ? 'Sharing…' : 'Share'}
            </Button>
          </>
        )
      }
    >
      {shared ? (
        <div className="space-y-4" data-testid="share-result">
          <p className="text-sm">Anyone with the app can open this code:</p>
          <div className="flex flex-wrap items-center gap-3">
            <CodeText code={shared.code} testId="share-code" />
            <CopyButton text={shared.code} copiedForMs={1500} failureText="Couldn't copy: select the code and copy it." />
          </div>
          <p className="text-sm text-muted-foreground">
            Kept until {shortDate(shared.expires)}, and for 180 days after anyone last opens it. Delete it under "My shared codes".
          </p>
        </div>
      ) : (
        <div className="space-y-5">
          <label className="block space-y-1.5">
            <span className="text-sm">Name</span>
            <input
              value={name}
              onChange={(event) => setName(cutToCodePoints(event.target.value, NAME_MAX))}
              onKeyDown={(event) => {
                if (event.key === 'Enter' && !busy && !blank) void share();
              }}
              disabled={busy}
              autoFocus
              data-testid="share-name"
              className="w-full rounded-lg border border-border bg-background px-3 py-2 font-sans text-sm focus:outline-2 focus:outline-primary"
            />
            {blank && <span className="block text-xs text-muted-foreground">Give it a name.</span>}
          </label>
          {note && <p className="text-sm text-muted-foreground">{note}</p>}
          {problem && (
            <p role="alert" data-testid="share-problem" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm">
              {problem}
            </p>
          )}
          <SharedCodesList kind={kind} />
        </div>
      )}
    </Dialog>
  );
}
