import * as Checkbox from '@radix-ui/react-checkbox';
import { Check, LoaderCircle, Plug, ShieldAlert } from 'lucide-react';
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';

import { invoke } from '../../bridge';
import { Button } from '../../components/Button';
import { LogsDialog } from '../../components/LogsDialog';
import { ThemeButton } from '../../components/theme';
import { UsbAccessDialog } from '../../components/UsbAccessDialog';
import { errorText } from '../../lib/errorText';
import { platformInfo } from '../../lib/hostInfo';
import { isPedal, PEDAL_PID, PEDAL_VID } from '../../lib/pedal';
import { readText, writeText } from '../../lib/storage';

export const AUTOCONNECT_KEY = 'telemetry_autoconnect';
export const AUTO_SCAN_MS = 5000;
const RECONNECT_AFTER_ACCESS_MS = 1000;

type Phase = 'idle' | 'busy' | 'redirecting' | 'failed';
type Message = { text: string; kind: 'ok' | 'error' } | null;

const buttonText: Record<Phase, string> = {
  idle: 'Connect',
  busy: 'Establishing Connection...',
  redirecting: 'Redirecting...',
  failed: 'Retry Connection',
};

export function SetupPage() {
  const navigate = useNavigate();
  const [phase, setPhase] = useState<Phase>('idle');
  const [message, setMessage] = useState<Message>(null);
  const [autoConnect, setAutoConnect] = useState(() => readText(AUTOCONNECT_KEY) === 'true');
  const [accessMissing, setAccessMissing] = useState(false);
  const [accessDialog, setAccessDialog] = useState(false);
  const [logsOpen, setLogsOpen] = useState(false);
  const connecting = useRef(false);
  const autoFailureLogged = useRef(false);
  const autoDetectedLogged = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  async function connect(automatic: boolean) {
    if (connecting.current) return;
    connecting.current = true;
    if (!automatic) {
      console.info('[Setup] User initiated connection sequence to VKT Pedals...');
      setPhase('busy');
      setMessage(null);
    }
    try {
      const devices = await invoke('scan_for_devices');
      if (!mounted.current) return;
      if (!devices.some(isPedal)) {
        console.warn('[Setup] Connection failed: VKT Pedals not found on USB bus.');
        setMessage({ text: 'VKT Pedals not found. Ensure USB is connected.', kind: 'error' });
        setPhase('failed');
        return;
      }
      console.info(`[Setup] Device found (VID: ${PEDAL_VID}, PID: ${PEDAL_PID}). Opening data stream...`);
      await invoke('connect_device', { vid: PEDAL_VID, pid: PEDAL_PID });
      if (!mounted.current) return;
      console.info('[Setup] Connection Established successfully.');
      setMessage({ text: 'Connection Established', kind: 'ok' });
      setPhase('redirecting');
      navigate('/dashboard');
    } catch (error) {
      if (!mounted.current) return;
      const text = errorText(error);
      setMessage({ text, kind: 'error' });
      setPhase('failed');
      if (!automatic || !autoFailureLogged.current) console.error('[Setup] Fatal connection error:', text);
      if (automatic) autoFailureLogged.current = true;
      await checkAccess();
    } finally {
      connecting.current = false;
    }
  }

  async function checkAccess() {
    if ((await platformInfo()).os !== 'linux') return;
    try {
      const { pedal } = await invoke('usb_access_status');
      if (!mounted.current) return;
      if (pedal && (pedal.hidraw === false || pedal.usb === false)) {
        console.warn("[Setup] Linux doesn't let this user open the pedal (no udev rule).");
        setAccessMissing(true);
      }
    } catch {
      // Without an answer the connect error shown already is all there is to say.
    }
  }

  // Keeps looking for the pedal while automatic connection is on.
  const connectAutomatically = useEffectEvent(() => connect(true));
  useEffect(() => {
    if (!autoConnect || accessMissing) return;
    let live = true;
    const look = async () => {
      if (connecting.current) return;
      try {
        const devices = await invoke('scan_for_devices');
        if (!live || connecting.current || !devices.some(isPedal)) return;
        if (!autoDetectedLogged.current) {
          console.info('[Setup] Auto-connect detected device, initiating connection sequence.');
          autoDetectedLogged.current = true;
        }
        await connectAutomatically();
      } catch {
        // The next look tries again.
      }
    };
    void look();
    const timer = setInterval(() => void look(), AUTO_SCAN_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [autoConnect, accessMissing]);

  function changeAutoConnect(on: boolean) {
    setAutoConnect(on);
    writeText(AUTOCONNECT_KEY, String(on));
    console.info(`[Setup] Auto-connect set to: ${on}`);
  }

  function accessClosed(setUp: boolean) {
    setAccessDialog(false);
    if (!setUp) return;
    setAccessMissing(false);
    setTimeout(() => {
      if (mounted.current) void connect(false);
    }, RECONNECT_AFTER_ACCESS_MS);
  }

  return (
    <div className="relative flex min-h-screen items-center justify-center bg-[radial-gradient(ellipse_at_top,color-mix(in_oklab,var(--primary)_18%,transparent),transparent_60%)] px-6">
      <div className="absolute right-6 top-6">
        <ThemeButton />
      </div>
      <section className="w-full max-w-md space-y-6 rounded-2xl border border-border bg-background/80 p-8 text-center shadow-xl backdrop-blur">
        <img src="/vkt.svg" alt="Vektorik" className="mx-auto h-16 w-16" />
        <div className="space-y-2">
          <h1 className="text-2xl">VKT Pedals Configurator</h1>
          <p className="text-sm text-muted-foreground">Connect your VKT Pedals to set calibration and response curves.</p>
        </div>

        <Button
          data-testid="connect"
          className="w-full py-3 text-base"
          disabled={phase === 'busy' || phase === 'redirecting'}
          onClick={() => void connect(false)}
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
