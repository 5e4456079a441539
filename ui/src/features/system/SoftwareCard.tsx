import * as Tooltip from '@radix-ui/react-tooltip';
import { Info, MonitorSmartphone, ScrollText } from 'lucide-react';
import { useState } from 'react';

import { invoke } from '../../bridge';
import { Button } from '../../components/Button';
import { LogsDialog } from '../../components/LogsDialog';
import { useAppVersion } from '../../components/useAppVersion';
import { errorText } from '../../lib/errorText';
import { COMMUNITY_INVITE, SUPPORT_EMAIL } from '../../lib/maker';
import { openExternal, showAlert } from '../../lib/notify';
import { backgroundRefreshHz, REFRESH_RATE_KEY } from '../../lib/refreshRate';
import { writeText } from '../../lib/storage';
import { Card, InfoRow } from './Card';
import { UpdateRow } from './UpdateRow';
import { useInstalledFirmware } from './useInstalledFirmware';

const RATES = [
  { value: '0', label: 'Full' },
  { value: '30', label: '30 Hz' },
  { value: '10', label: '10 Hz (default)' },
];

const REFRESH_HINT =
  'How often the app reads your pedal while its window is visible but not in focus, for example next to a game. Lower uses less of your computer; in focus it always runs at full speed.';

async function viewLicences() {
  try {
    await invoke('open_third_party_notices');
  } catch (error) {
    await showAlert(errorText(error), 'error');
  }
}

const linkClass = 'text-primary underline-offset-4 hover:underline';

export function SoftwareCard() {
  const version = useAppVersion();
  const firmware = useInstalledFirmware();
  const [rate, setRate] = useState<string>(() => String(backgroundRefreshHz()));
  const [logsOpen, setLogsOpen] = useState(false);

  return (
    <Card title="Software Information" subtitle="This configurator, its updates and where to get help." icon={MonitorSmartphone} testId="software-card">
      <UpdateRow />
      <div className="space-y-3">
        <InfoRow label="Configurator Version" testId="configurator-version">
          v{version ?? '...'}
        </InfoRow>
        <InfoRow label="VKT Pedal Firmware Version" testId="pedal-firmware-version">
          {firmware.text}
        </InfoRow>
        <InfoRow label="Find any bugs?">
          <button type="button" className={linkClass} onClick={() => void openExternal(`mailto:${SUPPORT_EMAIL}`)}>
            {SUPPORT_EMAIL}
          </button>
        </InfoRow>
        <InfoRow label="Got any improvements?">
          <button type="button" className={linkClass} onClick={() => void openExternal(COMMUNITY_INVITE)}>
            Tell us on Discord!
          </button>
        </InfoRow>
        <InfoRow label="Open-source licences">
          <Button variant="outline" className="py-1" onClick={() => void viewLicences()}>
            View
          </Button>
        </InfoRow>
        <InfoRow
          label={
            <span className="inline-flex items-center gap-1.5">
              Refresh rate when not in focus
              <Tooltip.Provider delayDuration={200}>
                <Tooltip.Root>
                  <Tooltip.Trigger asChild>
                    <button type="button" aria-label={REFRESH_HINT} className="text-muted-foreground hover:text-foreground">
                      <Info aria-hidden className="size-4" />
                    </button>
                  </Tooltip.Trigger>
                  <Tooltip.Portal>
                    <Tooltip.Content sideOffset={6} className="z-50 max-w-72 rounded-lg border border-border bg-background p-3 text-xs shadow-lg">
                      {REFRESH_HINT}
                    </Tooltip.Content>
                  </Tooltip.Portal>
                </Tooltip.Root>
              </Tooltip.Provider>
            </span>
          }
        >
          <select
            aria-label="Refresh rate when not in focus"
            data-testid="refresh-rate"
            value={rate}
            onChange={(event) => {
              setRate(event.target.value);
              writeText(REFRESH_RATE_KEY, event.target.value);
            }}
            className="rounded-lg border border-border bg-background px-2 py-1 text-sm"
          >
            {RATES.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        </InfoRow>
        <InfoRow label="Experiencing crashes?">
          <Button variant="outline" className="py-1" onClick={() => setLogsOpen(true)}>
            <ScrollText aria-hidden className="size-4" />
            View System Logs
          </Button>
        </InfoRow>
        {/* "Need help from VKT support?" (support diagnostics) joins here while support is available. */}
      </div>
      <LogsDialog open={logsOpen} onOpenChange={setLogsOpen} />
    </Card>
  );
}
