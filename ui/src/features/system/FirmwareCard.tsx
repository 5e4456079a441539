import { AlertTriangle, CircleCheck, Cpu, LoaderCircle, RefreshCw, ShieldAlert, Sparkles } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { useShowDebug } from '../../components/debug';
import { useAppVersion } from '../../components/useAppVersion';
import { UsbAccessDialog } from '../../components/UsbAccessDialog';
import type { FirmwareCatalogue } from '../../bridge';
import { openDownloadPage } from '../../components/appUpdate';
import type { FirmwareInformation } from '../../lib/firmware';
import {
  appWithdrawal,
  choiceLabel,
  firmwareChoices,
  installAction,
  installButtonText,
  releaseLine,
  selectedChoice,
  statusLines,
  type Choice,
} from '../../lib/firmwareChoices';
import { MAKER_WEB_SITE } from '../../lib/maker';
import { Card, InfoRow } from './Card';
import { FirmwareConfirmDialog } from './FirmwareConfirmDialog';
import { FirmwareRunDialog } from './FirmwareRunDialog';
import { useFirmwareCatalogue } from './useFirmwareCatalogue';
import { useFirmwareRun } from './useFirmwareRun';
import { useInstalledFirmware } from './useInstalledFirmware';

// "Pedal Firmware": the firmware on the pedal, what the signed list offers for it, and the update itself.
export function FirmwareCard() {
  const { catalogue, reload } = useFirmwareCatalogue();
  const installed = useInstalledFirmware();
  const appVersion = useAppVersion();
  const { run, state: runState } = useFirmwareRun();
  const [confirming, setConfirming] = useState<Choice | null>(null);
  const [runShown, setRunShown] = useState(false);
  // One run at a time: the install button waits for the result.
  const running = runState.target !== null && runState.result === null;

  function install(target: Choice, entries: FirmwareCatalogue['entries']) {
    setConfirming(null);
    setRunShown(true);
    void run.start({ version: target.version, buildId: target.buildId, sha256: target.sha256 }, entries);
  }

  return (
    <Card
      id="pedal-firmware"
      testId="pedal-firmware"
      title="Pedal Firmware"
      subtitle="Install firmware updates from Vektorik. Your profiles and settings stay on the pedal."
      icon={Cpu}
    >
      <InfoRow label="Installed" testId="installed-firmware">
        {installed.text}
      </InfoRow>

      {catalogue.state === 'loading' || !appVersion ? (
        <p className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="firmware-list-loading">
          <LoaderCircle aria-hidden className="size-4 animate-spin" /> Loading the firmware list…
        </p>
      ) : catalogue.state === 'failed' ? (
        <div className="space-y-3 rounded-lg border border-destructive/40 bg-destructive/5 p-3 text-sm" role="alert">
          <p data-testid="firmware-list-problem">{catalogue.message}</p>
          <Button variant="outline" className="py-1.5" onClick={reload}>
            <RefreshCw aria-hidden className="size-4" />
            {' Retry'}
          </Button>
        </div>
      ) : (
        <Choices
          catalogue={catalogue.catalogue}
          appVersion={appVersion}
          installed={installed.firmware}
          busy={running}
          onInstall={setConfirming}
        />
      )}

      <FirmwareConfirmDialog
        target={confirming}
        installed={installed.firmware}
        onCancel={() => setConfirming(null)}
        onConfirm={(target) => catalogue.state === 'loaded' && install(target, catalogue.catalogue.entries)}
      />
      <FirmwareRunDialog
        state={runState}
        open={runShown}
        onRetry={() => {
          const { target } = runState;
          if (target && catalogue.state === 'loaded') void run.start(target, catalogue.catalogue.entries);
        }}
        onRestoreProfiles={() => void run.restoreProfiles()}
        onClose={() => {
          setRunShown(false);
          run.close();
        }}
      />
      <UsbAccessDialog open={runState.askingAccess} onClose={(setUp) => run.accessDialogClosed(setUp)} />
    </Card>
  );
}

function Choices({
  catalogue,
  appVersion,
  installed,
  busy,
  onInstall,
}: {
  catalogue: FirmwareCatalogue;
  appVersion: string;
  installed: FirmwareInformation | null;
  busy: boolean;
  onInstall: (target: Choice) => void;
}) {
  const showDebug = useShowDebug();
  const [selectedSha, setSelectedSha] = useState<string | null>(null);
  const { choices, needsNewerApp } = firmwareChoices(catalogue.entries, {
    appVersion,
    installed,
    betaReleases: catalogue.betaReleases,
    showDebug,
  });
  const selected = selectedChoice(choices, selectedSha);
  const lines = statusLines(catalogue, choices, installed);
  const withdrawnApp = appWithdrawal(catalogue, appVersion);
  const action = selected ? installAction(selected, installed) : null;

  return (
    <div className="space-y-4">
      {withdrawnApp !== null && (
        <p className="rounded-lg border border-destructive/40 bg-destructive/5 p-3 text-sm">
          This version of the configurator was withdrawn by VKT: {withdrawnApp}{' '}
          <button type="button" className="text-primary underline-offset-4 hover:underline" onClick={openDownloadPage}>
            Download the configurator
          </button>
        </p>
      )}
      {catalogue.outOfDate && (
        <p className="flex items-center gap-2 text-sm text-amber-600 dark:text-amber-400">
          <AlertTriangle aria-hidden className="size-4 shrink-0" />
          {` The firmware list is out of date. Check ${MAKER_WEB_SITE} for updates.`}
        </p>
      )}

      {lines.state && (
        <StatusLine testId="firmware-state-line" warning={lines.state.kind === 'withdrawn'} text={lines.state.text} tone="good" />
      )}
      {lines.offer && (
        <StatusLine testId="firmware-offer-line" warning={lines.offer.kind === 'security'} text={lines.offer.text} tone="news" />
      )}

      {choices.length === 0 ? (
        <p className="text-sm text-muted-foreground">No firmware for this configurator in the list.</p>
      ) : (
        selected && (
          <div className="space-y-3">
            <select
              aria-label="Firmware version"
              data-testid="firmware-select"
              value={selected.sha256}
              onChange={(event) => setSelectedSha(event.target.value)}
              className="w-full rounded-lg border border-border bg-background px-3 py-2 text-sm"
            >
              {choices.map((choice) => (
                <option key={choice.sha256} value={choice.sha256}>
                  {choiceLabel(choice)}
                </option>
              ))}
            </select>
            <div className="space-y-1 text-sm">
              <p className="text-muted-foreground" data-testid="firmware-release">
                {releaseLine(selected)}
              </p>
              {selected.notes && <p className="whitespace-pre-line">{selected.notes}</p>}
            </div>
          </div>
        )
      )}
      {needsNewerApp && (
        <p className="text-sm text-muted-foreground">
          Firmware {needsNewerApp.version} needs configurator {needsNewerApp.minApp} or newer.
        </p>
      )}
      {selected && action && (
        <Button
          data-testid="firmware-install"
          variant={action === 'reinstall' || action === 'downgrade' ? 'outline' : 'primary'}
          disabled={busy}
          onClick={() => onInstall(selected)}
        >
          {installButtonText(action, selected)}
        </Button>
      )}
    </div>
  );
}

// One line about the pedal's firmware: a warning (withdrawn, a security fix), or good news.
function StatusLine({ text, warning, tone, testId }: { text: string; warning: boolean; tone: 'good' | 'news'; testId: string }) {
  const colour = warning ? 'text-destructive' : tone === 'good' ? 'text-green-700 dark:text-green-400' : 'text-primary';
  const Icon = warning ? ShieldAlert : tone === 'good' ? CircleCheck : Sparkles;
  return (
    <p data-testid={testId} className={`flex items-center gap-2 text-sm ${colour}`}>
      <Icon aria-hidden className="size-4 shrink-0" />
      {text}
    </p>
  );
}
