import type { ComponentType, ReactNode } from 'react';

// One card of the System page: a title with its icon, a line saying what it is for, and its content.
export function Card({
  title,
  subtitle,
  icon: Icon,
  children,
  id,
  testId,
  action,
}: {
  title: string;
  subtitle?: ReactNode;
  icon: ComponentType<{ className?: string; 'aria-hidden'?: boolean }>;
  children: ReactNode;
  id?: string;
  testId?: string;
  action?: ReactNode;
}) {
  return (
    <section id={id} data-testid={testId} className="scroll-mt-4 space-y-4 rounded-xl border border-border bg-card p-5 shadow-sm">
      <header className="flex items-start justify-between gap-3">
        <div className="flex items-start gap-3">
          <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-primary/12 text-primary">
            <Icon aria-hidden className="size-5" />
          </span>
          <div className="space-y-0.5">
            <h2 className="text-base">{title}</h2>
            {subtitle && <p className="text-sm text-muted-foreground">{subtitle}</p>}
          </div>
        </div>
        {action}
      </header>
      {children}
    </section>
  );
}

// A label on the left, its value or control on the right.
export function InfoRow({ label, children, testId }: { label: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <div className="flex min-h-9 flex-wrap items-center justify-between gap-x-4 gap-y-1 border-t border-border pt-3 text-sm first:border-t-0 first:pt-0">
      <span className="text-muted-foreground">{label}</span>
      <span data-testid={testId} className="flex items-center gap-2 text-right">
        {children}
      </span>
    </div>
  );
}
