import * as Checkbox from '@radix-ui/react-checkbox';
import { Check } from 'lucide-react';
import type { ReactNode } from 'react';

// A check box with its label (and an optional line of explanation under it).
export function CheckboxField({
  checked,
  onChange,
  label,
  hint,
  testId,
  disabled = false,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  hint?: ReactNode;
  testId?: string;
  disabled?: boolean;
}) {
  return (
    // A disabled box that is ticked is a part that always goes; one that is not is a part that isn't there.
    <label className={`flex items-start gap-2.5 text-sm ${disabled ? 'cursor-not-allowed' : 'cursor-pointer'} ${disabled && !checked ? 'opacity-45' : ''}`}>
      <Checkbox.Root
        checked={checked}
        disabled={disabled}
        onCheckedChange={(value) => onChange(value === true)}
        className="mt-0.5 flex size-4 shrink-0 items-center justify-center rounded border border-border data-[state=checked]:border-primary data-[state=checked]:bg-primary focus-visible:outline-2 focus-visible:outline-primary"
        data-testid={testId}
      >
        <Checkbox.Indicator>
          <Check aria-hidden className="size-3 text-primary-foreground" />
        </Checkbox.Indicator>
      </Checkbox.Root>
      <span className="space-y-0.5">
        <span className="block">{label}</span>
        {hint && <span className="block text-xs text-muted-foreground">{hint}</span>}
      </span>
    </label>
  );
}
