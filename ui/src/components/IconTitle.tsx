import type { ComponentType, ReactNode } from 'react';

// A dialog's title with its icon in the primary colour.
export function IconTitle({ icon: Icon, children }: { icon: ComponentType<{ className?: string; 'aria-hidden'?: boolean }>; children: ReactNode }) {
  return (
    <span className="flex items-center gap-2">
      <Icon aria-hidden className="size-5 text-primary" />
      {children}
    </span>
  );
}
