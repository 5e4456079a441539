import { LifeBuoy } from 'lucide-react';

import { SupportRow, useSupportAvailable } from './SupportRow';

// Support diagnostics on the System page, while this build has a support service.
export function SupportCard() {
  const available = useSupportAvailable();
  if (!available) return null;
  return (
    <section className="space-y-4 rounded-xl border border-border bg-card p-5" data-testid="support-card">
      <header className="flex items-start gap-3">
        <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-primary/12 text-primary">
          <LifeBuoy aria-hidden className="size-5" />
        </span>
        <div className="space-y-0.5">
          <h2 className="text-base">Support</h2>
          <p className="text-sm text-muted-foreground">Send VKT support the logs and your pedal's settings, without personal details.</p>
        </div>
      </header>
      <SupportRow />
    </section>
  );
}
