import { LifeBuoy } from 'lucide-react';
import { useEffect, useState } from 'react';

import { invoke } from '../../../bridge';
import { Button } from '../../../components/Button';
import { useSessionState } from '../../../components/session';
import { useAppVersion } from '../../../components/useAppVersion';
import { askOnce } from '../../../lib/askOnce';
import { errorText } from '../../../lib/errorText';
import { DiagnosticsDialog } from './DiagnosticsDialog';
import { SentDiagnosticsList } from './SentDiagnosticsList';

const supportStatus = askOnce(() => invoke('support_status'));

// Whether this build has a support service to send diagnostics to.
export function useSupportAvailable(): boolean {
  const [available, setAvailable] = useState(false);
  useEffect(() => {
    let live = true;
    supportStatus.get().then(
      (answer) => live && setAvailable(answer.available === true),
      (error: unknown) => console.warn('[Diagnostics] No support status:', errorText(error)),
    );
    return () => {
      live = false;
    };
  }, []);
  return available;
}

// "Need help from VKT support?": sending diagnostics and the list of what was sent; shown only while this
// build has a support service.
export function SupportRow() {
  const { status, paused, firmware } = useSessionState();
  const appVersion = useAppVersion();
  const available = useSupportAvailable();
  const [open, setOpen] = useState(false);

  if (!available) return null;
  const connected = status === 'connected';
  return (
    <div className="space-y-3" data-testid="support-row">
      <div className="flex flex-wrap items-center justify-between gap-3 text-sm">
        <span className="text-muted-foreground">Need help from VKT support?</span>
        <Button variant="outline" className="py-1" disabled={paused || appVersion === null} onClick={() => setOpen(true)} data-testid="send-diagnostics">
          <LifeBuoy aria-hidden className="size-4" />
          Send diagnostics to VKT
        </Button>
      </div>
      <SentDiagnosticsList />
      {open && appVersion !== null && (
        <DiagnosticsDialog
          context={{ appVersion, connected, firmwareVersion: connected ? (firmware?.version ?? null) : null }}
          onClose={() => setOpen(false)}
        />
      )}
    </div>
  );
}
