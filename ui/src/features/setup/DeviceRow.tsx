import { FlaskConical, Plug } from 'lucide-react';

import type { DeviceSummary } from '../../bridge';
import { Button } from '../../components/Button';
import { isSimulated, usbId } from '../../lib/devices';

export function DeviceRow({ device, onConnect }: { device: DeviceSummary; onConnect: () => void }) {
  return (
    <li
      data-testid="device-row"
      className="flex items-center justify-between gap-4 rounded-lg border border-border bg-card px-5 py-4"
    >
      <div className="min-w-0">
        <h3 className="truncate text-base">{device.product}</h3>
        <p className="text-sm text-muted-foreground">
          {device.manufacturer} · Serial {device.serial_number || 'unknown'} ·{' '}
          <span className="font-mono">{usbId(device)}</span>
        </p>
        {isSimulated(device) && (
          <p className="mt-1 inline-flex items-center gap-1 text-xs text-primary">
            <FlaskConical aria-hidden className="size-3.5" />
            Simulated pedal
          </p>
        )}
      </div>
      <Button data-testid="connect" onClick={onConnect}>
        <Plug aria-hidden className="size-4" />
        Connect
      </Button>
    </li>
  );
}
