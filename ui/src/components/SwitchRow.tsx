import type { ReactNode } from 'react';

import { Switch } from './Switch';

// A switch with its label (and an optional line under it); the whole row toggles it.
export function SwitchRow({
  checked,
  onChange,
  label,
  description,
  disabled = false,
  testId,
}: {
  checked: boolean;
  onChange: (on: boolean) => void;
  label: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
  testId?: string;
}) {
  return (
    <label className={`flex items-start justify-between gap-4 ${disabled ? 'opacity-60' : 'cursor-pointer'}`}>
      <span className="space-y-1">
        <span className="block text-sm">{label}</span>
        {description && <span className="block font-sans text-sm text-muted-foreground">{description}</span>}
      </span>
      <Switch checked={checked} onCheckedChange={onChange} disabled={disabled} data-testid={testId} className="mt-0.5" />
    </label>
  );
}
