import { Eye, EyeOff, LifeBuoy, LoaderCircle } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { invoke } from '../../../bridge';
import { Button } from '../../../components/Button';
import { CheckboxField } from '../../../components/CheckboxField';
import { CodeText, CopyButton } from '../../../components/CopyButton';
import { Dialog } from '../../../components/Dialog';
import { IconTitle } from '../../../components/IconTitle';
import { shortDate } from '../../../lib/dates';
import { collectDiagnostics, type Collection, type CollectContext } from '../../../lib/diagnostics/collect';
import { sendFailure, sendOutcome, type Receipt, type SendOutcome } from '../../../lib/diagnostics/reply';
import { sentDiagnostics } from '../../../lib/diagnostics/sent';
import { buildUpload, EMAIL_MAX, kilobytes, LIMIT_MB, MESSAGE_MAX, utf8Bytes, type PartName, type Ticks } from '../../../lib/diagnostics/upload';
import { errorText } from '../../../lib/errorText';
import { PRIVACY_PAGE, SUPPORT_EMAIL } from '../../../lib/maker';
import { openExternal } from '../../../lib/notify';

type Phase =
  | { step: 'collecting' }
  | { step: 'collectFailed'; error: string }
  | { step: 'ready' }
  | { step: 'sending' }
  | { step: 'sent'; receipt: Receipt };

type Shown = PartName | 'versions';

const COPY_FAILED = "Couldn't copy: select the code and copy it.";

// " Send diagnostics to VKT": collects the logs and the pedal's settings (free of personal details), lets the
// user see and untick each part, sends them and shows the support code. Mount it when it opens.
export function DiagnosticsDialog({ context, onClose }: { context: CollectContext; onClose: () => void }) {
  const [phase, setPhase] = useState<Phase>({ step: 'collecting' });
  const [collection, setCollection] = useState<Collection | null>(null);
  const [ticks, setTicks] = useState<Ticks>({ pedal: true, frontendLog: true, systemLog: true });
  const [message, setMessage] = useState('');
  const [email, setEmail] = useState('');
  const [shown, setShown] = useState<Shown | null>(null);
  const [sendProblem, setSendProblem] = useState<string | null>(null);
  // Collected once, as the dialog opens.
  const [asked] = useState(context);

  useEffect(() => {
    let live = true;
    collectDiagnostics(asked).then(
      (collected) => {
        if (!live) return;
        setCollection(collected);
        setPhase({ step: 'ready' });
      },
      (error: unknown) => live && setPhase({ step: 'collectFailed', error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [asked]);

  const built = useMemo(() => (collection ? buildUpload(collection, ticks, message, email) : null), [collection, ticks, message, email]);
  const problem = sendProblem ?? built?.problem ?? null;
  const busy = phase.step === 'sending';

  async function send() {
    if (!built || built.problem) return;
    setPhase({ step: 'sending' });
    setSendProblem(null);
    let outcome: SendOutcome;
    try {
      outcome = sendOutcome(await invoke('support_send', { body: JSON.stringify(built.upload) }));
    } catch (error) {
      outcome = sendFailure(error);
    }
    if ('problem' in outcome) {
      setSendProblem(outcome.problem);
      setPhase({ step: 'ready' });
      return;
    }
    try {
      sentDiagnostics.add({ ...outcome.receipt, sentAt: new Date().toISOString() });
    } catch (error) {
      console.warn("[Diagnostics] Couldn't store the list of sent diagnostics:", errorText(error));
    }
    setPhase({ step: 'sent', receipt: outcome.receipt });
  }

  // Any change to what is sent makes an earlier refusal old news.
  const change = <T,>(set: (value: T) => void) => (value: T) => {
    setSendProblem(null);
    set(value);
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && !busy && onClose()}
      title={<IconTitle icon={LifeBuoy}>Send diagnostics to VKT</IconTitle>}
      testId="diagnostics-dialog"
      wide
      keepOnOutsideClick
      footer={
        phase.step === 'sent' ? (
          <Button onClick={onClose}>Close</Button>
        ) : (
          <>
            <Button variant="outline" onClick={onClose} disabled={busy}>
              Cancel
            </Button>
            <Button onClick={() => void send()} disabled={phase.step !== 'ready' || built?.problem != null} data-testid="diagnostics-send">
              {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
              {busy ? 'Sending…' : 'Send'}
            </Button>
          </>
        )
      }
    >
      {phase.step === 'collecting' && (
        <p className="flex items-center gap-2 py-8 text-sm text-muted-foreground" data-testid="diagnostics-collecting">
          <LoaderCircle aria-hidden className="size-4 animate-spin text-primary" />
          Collecting the logs and the pedal's settings…
        </p>
      )}
      {phase.step === 'collectFailed' && (
        <p role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm">
          Couldn't collect the diagnostics: {phase.error}
        </p>
      )}
      {phase.step === 'sent' && <SentReceipt receipt={phase.receipt} />}
      {collection && built && (phase.step === 'ready' || phase.step === 'sending') && (
        <div className="space-y-5">
          <p className="text-sm">
            The app sends these parts to Vektorik. Untick what you don't want to send; open a part to see exactly what is sent.
          </p>
          {!collection.pedal && (
            <p className="text-sm text-muted-foreground" data-testid="no-pedal-part">
              {collection.pedalUnreadable
                ? "The pedal's support code couldn't be read: the pedal's settings and support code are not included."
                : "No pedal connected: the pedal's settings and support code are not included."}
            </p>
          )}
          <ul className="divide-y divide-border rounded-xl border border-border bg-card" data-testid="diagnostics-parts">
            <PartRow
              label="Versions (always sent)"
              bytes={utf8Bytes(JSON.stringify(collection.versions))}
              ticked
              shown={shown === 'versions'}
              onShow={() => setShown(shown === 'versions' ? null : 'versions')}
              text={JSON.stringify(collection.versions, null, 2)}
              testId="part-versions"
            />
            {collection.pedal && (
              <PartRow
                label="Pedal settings and support code"
                bytes={utf8Bytes(JSON.stringify(collection.pedal))}
                ticked={ticks.pedal}
                onTick={change((on: boolean) => setTicks({ ...ticks, pedal: on }))}
                shown={shown === 'pedal'}
                onShow={() => setShown(shown === 'pedal' ? null : 'pedal')}
                text={`Support code: ${collection.pedal.supportCode}\n\n${collection.pedal.settings}`}
                testId="part-pedal"
              />
            )}
            <PartRow
              label="App log"
              bytes={utf8Bytes(built.frontendLog)}
              ticked={ticks.frontendLog}
              onTick={change((on: boolean) => setTicks({ ...ticks, frontendLog: on }))}
              shown={shown === 'frontendLog'}
              onShow={() => setShown(shown === 'frontendLog' ? null : 'frontendLog')}
              text={built.frontendLog || '(empty)'}
              testId="part-app-log"
            />
            <PartRow
              label="System log file"
              bytes={utf8Bytes(built.systemLog)}
              ticked={ticks.systemLog}
              onTick={change((on: boolean) => setTicks({ ...ticks, systemLog: on }))}
              shown={shown === 'systemLog'}
              onShow={() => setShown(shown === 'systemLog' ? null : 'systemLog')}
              text={built.systemLog || '(empty)'}
              testId="part-system-log"
            />
          </ul>
          {built.shortened && (
            <p className="text-sm text-muted-foreground" data-testid="logs-shortened">
              The logs were shortened from their oldest end to fit the {LIMIT_MB} MB limit.
            </p>
          )}
          <label className="block space-y-1.5">
            <span className="text-sm">What happened? (optional)</span>
            <textarea
              value={message}
              maxLength={MESSAGE_MAX}
              rows={3}
              disabled={busy}
              onChange={(event) => change(setMessage)(event.target.value)}
              data-testid="diagnostics-message"
              className="w-full resize-y rounded-lg border border-border bg-background px-3 py-2 font-sans text-sm focus:outline-2 focus:outline-primary"
            />
          </label>
          <label className="block space-y-1.5">
            <span className="text-sm">Your email, if VKT may answer you there (optional)</span>
            <input
              type="email"
              value={email}
              maxLength={EMAIL_MAX}
              disabled={busy}
              onChange={(event) => change(setEmail)(event.target.value)}
              data-testid="diagnostics-email"
              className="w-full rounded-lg border border-border bg-background px-3 py-2 font-sans text-sm focus:outline-2 focus:outline-primary"
            />
            {email.trim() !== '' && <span className="block text-xs text-muted-foreground">VKT will only use your email to answer this report.</span>}
          </label>
          <p className="text-xs text-muted-foreground">
            VKT support uses this to help you. It's deleted after 90 days, or earlier when you delete it here.{' '}
            <button type="button" className="text-primary underline-offset-4 hover:underline" onClick={() => void openExternal(PRIVACY_PAGE)}>
              Privacy statement
            </button>
          </p>
          {problem && (
            <p role="alert" data-testid="diagnostics-problem" className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm">
              {problem}
            </p>
          )}
        </div>
      )}
    </Dialog>
  );
}

function PartRow({
  label,
  bytes,
  ticked,
  onTick,
  shown,
  onShow,
  text,
  testId,
}: {
  label: string;
  bytes: number;
  ticked: boolean;
  // Absent for a part that is always sent.
  onTick?: (on: boolean) => void;
  shown: boolean;
  onShow: () => void;
  text: string;
  testId: string;
}) {
  return (
    <li className="px-4 py-2.5" data-testid={testId}>
      <div className="flex items-center gap-3">
        <div className="min-w-0 flex-1">
          <CheckboxField label={label} checked={ticked} disabled={!onTick} onChange={onTick ?? (() => undefined)} testId={`${testId}-tick`} />
        </div>
        <span className="font-mono text-xs text-muted-foreground" data-testid={`${testId}-size`}>
          {kilobytes(bytes)} KB
        </span>
        <Button variant="ghost" className="px-2 py-1" aria-label={`${shown ? 'Hide' : 'Show'} what is sent: ${label}`} aria-expanded={shown} onClick={onShow} data-testid={`${testId}-view`}>
          {shown ? <EyeOff aria-hidden className="size-4" /> : <Eye aria-hidden className="size-4" />}
        </Button>
      </div>
      {shown && (
        <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap break-all rounded-lg border border-border bg-background p-3 font-mono text-xs" data-testid={`${testId}-text`}>
          {text}
        </pre>
      )}
    </li>
  );
}

function SentReceipt({ receipt }: { receipt: Receipt }) {
  return (
    <div className="space-y-4" data-testid="diagnostics-sent">
      <p className="text-sm">Your diagnostics were sent. Your code:</p>
      <div className="flex flex-wrap items-center gap-3">
        <CodeText code={receipt.code} testId="diagnostics-code" />
        <CopyButton text={receipt.code} copiedForMs={2000} failureText={COPY_FAILED} />
      </div>
      <p className="text-sm">Give this code to VKT support ({SUPPORT_EMAIL}).</p>
      <p className="text-sm text-muted-foreground">
        VKT deletes it on {shortDate(receipt.deleteAfter)}. You can delete it earlier under "Sent diagnostics".
      </p>
    </div>
  );
}
