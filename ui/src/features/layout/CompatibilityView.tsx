import { AlertTriangle, MonitorCog } from 'lucide-react';
import { useNavigate } from 'react-router-dom';

import { Button } from '../../components/Button';
import { UpdateActions } from '../../components/UpdateActions';
import type { Compatibility } from '../../lib/firmware';

// Stands in for every configuration page while the pedal's firmware and this configurator don't work
// together, so that nothing is written to a pedal the app doesn't understand.
export function CompatibilityView({ verdict }: { verdict: Exclude<Compatibility, { verdict: 'compatible' }> }) {
  const navigate = useNavigate();
  return (
    <div className="mx-auto my-10 max-w-xl px-6">
      <section data-testid="compatibility-view" className="space-y-4 rounded-xl border border-amber-500/50 bg-card p-6 shadow-sm">
        {verdict.verdict === 'updateFirmware' ? (
          <>
            <h2 className="flex items-center gap-2 text-lg">
              <AlertTriangle aria-hidden className="size-5 text-amber-500" />
              Pedal firmware update needed
            </h2>
            <p>
              Your pedal runs firmware {verdict.firmware}. This configurator needs firmware {verdict.required} or newer.
            </p>
            <p className="text-sm text-muted-foreground">
              Update the pedal on System & Diagnostics. Until then, the configuration pages are closed.
            </p>
            <Button onClick={() => navigate('/dashboard/system')}>
              <MonitorCog aria-hidden className="size-4" />
              {' Go to System & Diagnostics'}
            </Button>
          </>
        ) : (
          <>
            <h2 className="flex items-center gap-2 text-lg">
              <AlertTriangle aria-hidden className="size-5 text-amber-500" />
              Configurator update needed
            </h2>
            <p>
              Your pedal's firmware needs configurator {verdict.required} or newer. You have {verdict.app}.
            </p>
            <p className="text-sm text-muted-foreground">
              Update the configurator before changing any settings. Until then, the configuration pages are closed, so nothing
              is written to the pedal.
            </p>
            <UpdateActions required={verdict.required} />
          </>
        )}
      </section>
    </div>
  );
}
