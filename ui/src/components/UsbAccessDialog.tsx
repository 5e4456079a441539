import { ChevronDown, LoaderCircle } from 'lucide-react';
import { useEffect, useState } from 'react';

import { invoke, type UsbAccessInstall } from '../bridge';
import { errorText } from '../lib/errorText';
import { platformInfo } from '../lib/hostInfo';
import { copyText } from '../lib/notify';
import { Button } from './Button';
import { Dialog } from './Dialog';

export const RULE_PATH = '/etc/udev/rules.d/70-vkt-pedals.rules';

type Phase = { step: 'asking' } | { step: 'waiting' } | { step: 'done'; outcome: string; text: string };

export function outcomeText(result: UsbAccessInstall): string {
  switch (result.outcome) {
    case 'installed':
      return 'Access is set up. If the pedal still can\'t be opened, unplug it and plug it back in.';
    case 'cancelled':
      return "Access wasn't set up: the password prompt was cancelled.";
    case 'notAllowed':
      return `Linux didn't allow it: the password wasn't accepted, or no password prompt could be shown (${result.detail}). You can run the commands below in a terminal instead.`;
    case 'noPkexec':
      return "This Linux has no pkexec, so the app can't ask for the password. Run the commands below in a terminal instead.";
    default:
      return `Setting up access failed (${result.detail}). You can run the commands below in a terminal instead.`;
  }
}

// "Allow access to the pedal": installs the udev rule through the desktop's password prompt. Closing it
// tells the caller whether access was set up.
export function UsbAccessDialog({ open, onClose }: { open: boolean; onClose: (accessSetUp: boolean) => void }) {
  const [phase, setPhase] = useState<Phase>({ step: 'asking' });
  const [rule, setRule] = useState('');
  const [manual, setManual] = useState('');
  const [details, setDetails] = useState(false);
  const [steamos, setSteamos] = useState(false);
  const [copied, setCopied] = useState(false);
  // Each opening starts over.
  const [openedBefore, setOpenedBefore] = useState(open);
  if (open !== openedBefore) {
    setOpenedBefore(open);
    if (open) {
      setPhase({ step: 'asking' });
      setDetails(false);
    }
  }

  useEffect(() => {
    if (!open) return;
    let live = true;
    void platformInfo().then((info) => live && setSteamos(info.steamos));
    invoke('usb_access_status').then(
      (status) => {
        if (!live) return;
        setRule(status.rule);
        setManual(status.manualCommands);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [open]);

  async function install() {
    setPhase({ step: 'waiting' });
    try {
      const result = await invoke('install_usb_access');
      console.info(`[USB access] ${result.outcome}: ${result.detail}`);
      setPhase({ step: 'done', outcome: result.outcome, text: outcomeText(result) });
    } catch (error) {
      setPhase({ step: 'done', outcome: 'error', text: errorText(error) });
    }
  }

  const close = () => onClose(phase.step === 'done' && phase.outcome === 'installed');
  const showManual = phase.step === 'done' && phase.outcome !== 'installed' && phase.outcome !== 'cancelled';

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && close()}
      title="Allow access to the pedal"
      testId="usb-access-dialog"
      footer={
        phase.step === 'done' ? (
          <Button onClick={close}>Close</Button>
        ) : (
          <>
            <Button variant="outline" onClick={close} disabled={phase.step === 'waiting'}>
              Cancel
            </Button>
            <Button onClick={() => void install()} disabled={phase.step === 'waiting'}>
              Continue
            </Button>
          </>
        )
      }
    >
      <div className="space-y-3 text-sm">
        <p>
          Linux only lets programs open a USB device when a rule allows it. Without one, this app can't read or change your
          pedal's settings or update its firmware.
        </p>
        <p>
          The app will add one small file, {RULE_PATH}. It lets the person logged in at this computer use VKT pedals, and
          nothing else, and it lets games see the pedals as a game controller.
        </p>
        <p>Linux asks for the administrator password once.</p>
        <p>To undo it, delete that file.</p>
        {steamos && (
          <p>
            On SteamOS this is your own (deck) password, which SteamOS doesn't set by default. If you have none yet, open
            Konsole, run passwd and choose one, then try again.
          </p>
        )}
        <button
          type="button"
          className="inline-flex items-center gap-1 text-primary"
          aria-expanded={details}
          onClick={() => setDetails(!details)}
        >
          <ChevronDown aria-hidden className={`size-4 transition-transform ${details ? 'rotate-180' : ''}`} /> Details
        </button>
        {details && <pre className="overflow-x-auto rounded-md bg-card p-3 font-mono text-xs">{rule}</pre>}
        {phase.step === 'waiting' && (
          <p className="flex items-center gap-2 text-muted-foreground">
            <LoaderCircle aria-hidden className="size-4 animate-spin" /> Waiting for the administrator password…
          </p>
        )}
        {phase.step === 'done' && (
          <p role="status" className={phase.outcome === 'installed' ? 'text-green-600' : 'text-destructive'}>
            {phase.text}
          </p>
        )}
        {showManual && (
          <div className="space-y-2">
            <pre className="select-all overflow-x-auto rounded-md bg-card p-3 font-mono text-xs">{manual}</pre>
            <Button
              variant="outline"
              onClick={() =>
                void copyText(manual).then(() => {
                  setCopied(true);
                  setTimeout(() => setCopied(false), 2000);
                })
              }
            >
              {copied ? 'Copied' : 'Copy the commands'}
            </Button>
            <p>Then unplug the pedal and plug it back in.</p>
          </div>
        )}
      </div>
    </Dialog>
  );
}
