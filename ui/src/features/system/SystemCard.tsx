import type { ReactNode } from 'react';

// A card of the System page: an icon, a title, a line on what it is for, and its content.
export function SystemCard({ icon, title, intro, testId, children }: { icon: ReactNode; title: string; intro: string; testId: string; children: ReactNode }) {
  return (
    <section data-testid={testId} className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm">
      <header className="space-y-1">
        <h2 className="flex items-center gap-2 text-base">
          <span className="text-primary">{icon}</span>
          {title}
        </h2>
        <p className="text-sm text-muted-foreground">{intro}</p>
      </header>
      {children}
    </section>
  );
}
