import { LoaderCircle, Search } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { invoke, type DeviceSummary } from '../../bridge';
import { Button } from '../../components/Button';
import { errorText } from '../../lib/errorText';
import { latestOnly } from '../../lib/latestOnly';
import { DeviceRow } from './DeviceRow';

type Status = { text: string; failed: boolean };

export function SetupPage() {
  const [devices, setDevices] = useState<DeviceSummary[] | null>(null);
  const [scanning, setScanning] = useState(false);
  const [status, setStatus] = useState<Status>({ text: '', failed: false });
  const scans = useMemo(latestOnly, []);
  const connects = useMemo(latestOnly, []);

  useEffect(
    () => () => {
      scans.invalidate();
      connects.invalidate();
    },
    [scans, connects],
  );

  async function scan() {
    const current = scans.begin();
    setScanning(true);
    setStatus({ text: 'Scanning for pedals...', failed: false });
    try {
      const found = await invoke('scan_for_devices');
      if (!current()) return;
      setDevices(found);
      setStatus({ text: found.length === 1 ? 'Found 1 device' : `Found ${found.length} devices`, failed: false });
    } catch (error) {
      if (!current()) return;
      setStatus({ text: errorText(error), failed: true });
    } finally {
      if (current()) setScanning(false);
    }
  }

  async function connect(device: DeviceSummary) {
    const current = connects.begin();
    setStatus({ text: `Connecting to ${device.product}...`, failed: false });
    try {
      const result = await invoke('connect_device', { vid: device.vid, pid: device.pid });
      if (current()) setStatus({ text: result, failed: false });
    } catch (error) {
      if (current()) setStatus({ text: errorText(error), failed: true });
    }
  }

  return (
    <section className="space-y-6">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-3xl text-primary">VKT Pedals Configurator</h1>
        <Button data-testid="scan" variant="outline" onClick={() => void scan()}>
          {scanning ? (
            <LoaderCircle aria-hidden className="size-4 animate-spin" />
          ) : (
            <Search aria-hidden className="size-4" />
          )}
          Scan
        </Button>
      </header>

      <p
        data-testid="status"
        role="status"
        className={`min-h-5 text-sm ${status.failed ? 'text-destructive' : 'text-muted-foreground'}`}
      >
        {status.text}
      </p>

      {devices !== null &&
        (devices.length === 0 ? (
          <p className="text-muted-foreground">No pedals found. Plug them in and scan again.</p>
        ) : (
          <ul className="space-y-3">
            {devices.map((device) => (
              <DeviceRow
                key={`${device.vid}:${device.pid}:${device.serial_number}`}
                device={device}
                onConnect={() => void connect(device)}
              />
            ))}
          </ul>
        ))}
    </section>
  );
}
