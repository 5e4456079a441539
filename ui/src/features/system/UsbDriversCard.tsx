import { CircleCheck, CircleX, HardDrive, LoaderCircle } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';

import { Channel, invoke, type DriverInstallEvent, type UsbDriverStatus } from '../../bridge';
import { Button } from '../../components/Button';
import { useShowDebug } from '../../components/debug';
import { errorText } from '../../lib/errorText';
import { driverNote } from '../../lib/firmwareUpdate/run';
import type { Os } from '../../lib/firmwareUpdate/steps';
import { Card, InfoRow } from './Card';

const minutesAndSeconds = (seconds: number) => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;

function DriverRow({ label, installed }: { label: string; installed: boolean }) {
  return (
    <InfoRow label={label}>
      {installed ? (
        <span className="flex items-center gap-1 text-green-700 dark:text-green-400">
          <CircleCheck aria-hidden className="size-4" />
          {' Installed'}
        </span>
      ) : (
        <span className="flex items-center gap-1 text-destructive">
          <CircleX aria-hidden className="size-4" />
          {' Missing'}
        </span>
      )}
    </InfoRow>
  );
}

// "USB Drivers" (Windows and macOS): the WinUSB drivers the flashing program needs on Windows.
export function UsbDriversCard({ os }: { os: Exclude<Os, 'linux'> }) {
  const showDebug = useShowDebug();
  const [status, setStatus] = useState<UsbDriverStatus | null>(null);
  const [message, setMessage] = useState<{ text: string; ok: boolean } | null>(null);
  const [progress, setProgress] = useState<{ note: string; since: number } | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const [romDriver, setRomDriver] = useState<string | null>(null);

  const check = useCallback(() => {
    invoke('check_usb_drivers').then(setStatus, (error: unknown) => setMessage({ text: errorText(error), ok: false }));
  }, []);
  useEffect(() => {
    if (os === 'windows') check();
  }, [os, check]);
  useEffect(() => {
    if (!progress) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [progress]);

  async function install(reinstall: boolean) {
    setMessage(null);
    const since = Date.now();
    setNow(since);
    setProgress({ note: '', since });
    const channel = new Channel<DriverInstallEvent>((event) => setProgress({ note: driverNote(event), since }));
    try {
      setStatus(await invoke('install_usb_drivers', { reinstall, onEvent: channel }));
      setMessage({ text: 'The USB drivers are installed.', ok: true });
    } catch (error) {
      setMessage({ text: errorText(error), ok: false });
      check();
    } finally {
      channel.close();
      setProgress(null);
    }
  }

  async function installRomDriver() {
    try {
      setRomDriver(await invoke('install_winusb_driver'));
    } catch (error) {
      setRomDriver(errorText(error));
    }
  }

  const both = status !== null && status.runtime && status.updateMode;
  return (
    <Card
      title="USB Drivers"
      subtitle={os === 'macos' ? 'Firmware updates need no extra drivers on a Mac.' : 'Windows drivers for firmware updates. The update installs missing ones by itself.'}
      icon={HardDrive}
      testId="usb-drivers"
    >
      {os === 'windows' && status && !status.needed && <p className="text-sm">This computer needs no drivers for firmware updates.</p>}
      {os === 'windows' && status?.needed && (
        <div className="space-y-3">
          <div className="space-y-3">
            <DriverRow label="Driver to start an update" installed={status.runtime} />
            <DriverRow label="Driver to write the update" installed={status.updateMode} />
          </div>
          <p className="text-sm text-muted-foreground">
            {both
              ? "All set. Reinstall them only if a firmware update says the pedal couldn't be found or opened."
              : 'Firmware updates need these. Installing asks for administrator approval (a Windows prompt); a firmware update also installs them by itself.'}
          </p>
          <Button variant={both ? 'outline' : 'primary'} disabled={progress !== null} onClick={() => void install(both)}>
            {progress ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : null}
            {progress ? ' Installing…' : both ? 'Reinstall USB drivers' : 'Install USB drivers'}
          </Button>
          {progress && (
            <p className="text-sm" role="status">
              {progress.note} ({minutesAndSeconds(Math.max(0, Math.floor((now - progress.since) / 1000)))})
            </p>
          )}
        </div>
      )}
      {message && <p className={`text-sm ${message.ok ? 'text-green-700 dark:text-green-400' : 'text-destructive'}`}>{message.text}</p>}
      {os === 'windows' && showDebug && (
        <div className="space-y-2">
          <Button variant="outline" onClick={() => void installRomDriver()}>
            {' STM32 ROM bootloader driver (service)'}
          </Button>
          {romDriver && <p className="text-sm">{romDriver}</p>}
        </div>
      )}
    </Card>
  );
}
