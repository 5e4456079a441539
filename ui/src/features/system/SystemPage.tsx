import { BetaReleasesCard } from './BetaReleasesCard';
import { DeviceIdentityCard } from './DeviceIdentityCard';
import { HardwareTools } from './HardwareTools';
import { PedalResponseCard } from './PedalResponseCard';
import { ReadingReferenceCard } from './ReadingReferenceCard';
import { SoftwareCard } from './SoftwareCard';
import { SupportCard } from './support/SupportCard';
import { UsageStatsCard } from './UsageStatsCard';

// "System & Diagnostics": the software and its updates on the left, the pedal's identity and the user's
// choices on the right, then the pedal's own settings and the hardware tools below.
export function SystemPage() {
  return (
    <div className="mx-auto max-w-6xl space-y-6 p-5" data-testid="system-page">
      <header className="space-y-1">
        <h1 className="text-2xl">System & Diagnostics</h1>
        <p className="text-sm text-muted-foreground">Manage hardware firmware, system drivers, and view device identity.</p>
      </header>
      <div className="grid items-start gap-5 lg:grid-cols-2">
        <div className="space-y-5">
          <SoftwareCard />
          <SupportCard />
        </div>
        <div className="space-y-5">
          <DeviceIdentityCard />
          <UsageStatsCard />
          <BetaReleasesCard />
        </div>
      </div>
      <div className="grid items-start gap-5 lg:grid-cols-2">
        <PedalResponseCard />
        <ReadingReferenceCard />
      </div>
      <HardwareTools />
    </div>
  );
}
