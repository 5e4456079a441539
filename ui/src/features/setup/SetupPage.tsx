import * as Checkbox from '@radix-ui/react-checkbox';
import { Check, LoaderCircle, Plug, ShieldAlert } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { LogsDialog } from '../../components/LogsDialog';
import { ThemeButton } from '../../components/theme';
import { UsbAccessDialog } from '../../components/UsbAccessDialog';
import type { SetupPhase } from '../../lib/session/setupConnection';
import { readText, writeText } from '../../lib/storage';
import { useSetupConnection } from './useSetupConnection';

export const AUTOCONNECT_KEY = 'telemetry_autoconnect';

const buttonText: Record<SetupPhase, string> = {
  idle: 'Connect',
  busy: 'Establishing Connection...',
  redirecting: 'Redirecting...',
  failed: 'Retry Connection',
};

export function SetupPage() {
  const [autoConnect, setAutoConnect] = useState(() => readText(AUTOCONNECT_KEY) === 'true');
  const [accessDialog, setAccessDialog] = useState(false);
  const [logsOpen, setLogsOpen] = useState(false);
  const { state, connection } = useSetupConnection(autoConnect);
  const { phase, message, accessMissing } = state;

  function changeAutoConnect(on: boolean) {
    setAutoConnect(on);
    writeText(AUTOCONNECT_KEY, String(on));
    console.info(`[Setup] Auto-connect set to: ${on}`);
  }

  function accessClosed(setUp: boolean) {
    setAccessDialog(false);
    if (setUp) connection.accessSetUp();
  }

  return (
    <div className="relative flex min-h-screen items-center justify-center bg-[radial-gradient(ellipse_at_top,color-mix(in_oklab,var(--primary)_18%,transparent),transparent_60%)] px-6">
      <div className="absolute right-6 top-6">
        <ThemeButton />
      </div>
      {/* No backdrop blur: over the smooth gradient it changed nothing to see, and it made the first frame
          filter the page behind the card. */}
      <section className="w-full max-w-md space-y-6 rounded-2xl border border-border bg-background/80 p-8 text-center shadow-xl">
        <img src="/vkt.svg" alt="Vektorik" className="mx-auto h-16 w-16" />
        <div className="space-y-2">
          <h1 className="text-2xl">VKT Pedals Configurator</h1>
          <p className="text-sm text-muted-foreground">Connect your VKT Pedals to set calibration and response curves.</p>
        </div>

        <Button
          data-testid="connect"
          className="w-full py-3 text-base"
          disabled={phase === 'busy' || phase === 'redirecting'}
          onClick={() => void connection.connect(false)}
        >
          {phase === 'busy' ? <LoaderCircle aria-hidden className="size-5 animate-spin" /> : <Plug aria-hidden className="size-5" />}
          {buttonText[phase]}
        </Button>

        <p
          data-testid="setup-status"
          role="status"
          className={`min-h-5 text-sm ${message?.kind === 'error' ? 'text-destructive' : 'text-green-600 dark:text-green-400'}`}
        >
          {message?.text}
        </p>

        {accessMissing && (
          <div className="space-y-3 rounded-lg border border-amber-500/50 bg-amber-500/10 p-4 text-left text-sm">
            <p className="flex items-center gap-2">
              <ShieldAlert aria-hidden className="size-4 shrink-0 text-amber-500" />
              Linux doesn't let this app open the pedal yet.
            </p>
            <Button variant="outline" onClick={() => setAccessDialog(true)}>
              Allow access to the pedal
            </Button>
          </div>
        )}

        <label className="flex cursor-pointer items-center justify-center gap-2 text-sm">
          <Checkbox.Root
            checked={autoConnect}
            onCheckedChange={(checked) => changeAutoConnect(checked === true)}
            className="flex size-4 items-center justify-center rounded border border-border data-[state=checked]:border-primary data-[state=checked]:bg-primary focus-visible:outline-2 focus-visible:outline-primary"
            data-testid="autoconnect"
          >
            <Checkbox.Indicator>
              <Check aria-hidden className="size-3 text-primary-foreground" />
            </Checkbox.Indicator>
          </Checkbox.Root>
          Automatically connect on startup
        </label>

        <button type="button" className="text-sm text-primary underline-offset-4 hover:underline" onClick={() => setLogsOpen(true)}>
          Having trouble connecting? View System Logs
        </button>
      </section>

      <LogsDialog open={logsOpen} onOpenChange={setLogsOpen} />
      <UsbAccessDialog open={accessDialog} onClose={accessClosed} />
    </div>
  );
}
