import { LoaderCircle } from 'lucide-react';

import { useSessionState } from '../../components/session';
import { CHANNELS } from '../../lib/pedal';
import { Alerts } from './Alerts';
import { ApplyBar } from './ApplyBar';
import { ChannelCard } from './ChannelCard';
import { CurveCards } from './curves/CurveCards';
import { ProfilePanel } from './profiles/ProfilePanel';
import { CalibrationWizard } from './wizard/CalibrationWizard';
import { useWizardOpen } from './wizard/useWizardOpen';

export function DashboardPage() {
  const { profile } = useSessionState();
  const wizard = useWizardOpen();
  if (!profile) {
    return (
      <div className="flex h-full min-h-64 flex-col items-center justify-center gap-3 text-muted-foreground" data-testid="retrieving">
        <LoaderCircle aria-hidden className="size-8 animate-spin text-primary" />
        <p style={{ fontFamily: 'var(--font-heading)' }}>Retrieving Configuration...</p>
      </div>
    );
  }
  return (
    <div className="mx-auto max-w-6xl space-y-5 p-5">
      <ApplyBar />
      <ProfilePanel />
      <Alerts />
      <div className="grid gap-4 lg:grid-cols-3">
        {CHANNELS.map((channel) => (
          <ChannelCard key={channel.key} channel={channel} />
        ))}
      </div>
      <CurveCards />
      {wizard.open && <CalibrationWizard onClose={wizard.close} />}
    </div>
  );
}
