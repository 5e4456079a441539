import { LoaderCircle } from 'lucide-react';
import { Suspense } from 'react';

import { lazyPart } from '../../components/lazyPart';
import { useSessionState } from '../../components/session';
import { CHANNELS } from '../../lib/pedal';
import { Alerts } from './Alerts';
import { ApplyBar } from './ApplyBar';
import { ChannelCard } from './ChannelCard';
import { CurveCards } from './curves/CurveCards';
import { ProfilePanel } from './profiles/ProfilePanel';
import { useWizardOpen } from './wizard/useWizardOpen';

const CalibrationWizard = lazyPart(() =>
  import('./wizard/CalibrationWizard').then((m) => ({ default: m.CalibrationWizard })),
);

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
      {wizard.open && (
        <Suspense fallback={null}>
          <CalibrationWizard onClose={wizard.close} />
        </Suspense>
      )}
    </div>
  );
}
