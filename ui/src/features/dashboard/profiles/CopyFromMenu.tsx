import * as Menu from '@radix-ui/react-dropdown-menu';
import { ChevronDown, Copy, LoaderCircle } from 'lucide-react';

import { Button } from '../../../components/Button';
import { SLOTS } from '../../../lib/pedal';
import { displayName } from '../../../lib/presetNames';

// "Copy From...": puts another slot's calibration and curves into the edited profile.
export function CopyFromMenu({
  loadedSlot,
  names,
  copying,
  disabled,
  onCopy,
}: {
  loadedSlot: number;
  names: readonly string[];
  copying: boolean;
  disabled: boolean;
  onCopy: (slot: number) => void;
}) {
  return (
    <Menu.Root modal={false}>
      <Menu.Trigger asChild disabled={disabled}>
        <Button variant="outline" data-testid="copy-from">
          {copying ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : <Copy aria-hidden className="size-4" />}
          {copying ? 'Copying...' : 'Copy From...'}
          <ChevronDown aria-hidden className="size-3.5 opacity-60" />
        </Button>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content
          align="end"
          sideOffset={6}
          data-testid="copy-from-menu"
          className="z-50 min-w-56 rounded-xl border border-border bg-background p-1.5 shadow-xl"
        >
          <Menu.Label className="px-2.5 pb-1.5 pt-1 text-xs uppercase tracking-wide text-muted-foreground" style={{ fontFamily: 'var(--font-heading)' }}>
            Select Source Profile
          </Menu.Label>
          {SLOTS.filter((slot) => slot !== loadedSlot).map((slot) => (
            <Menu.Item
              key={slot}
              data-testid={`copy-from-${slot}`}
              onSelect={() => onCopy(slot)}
              className="flex cursor-pointer items-center gap-3 rounded-md px-2.5 py-1.5 text-sm outline-none data-[highlighted]:bg-primary/10"
            >
              <span className="w-7 font-mono text-xs text-muted-foreground">P{slot}</span>
              <span className="truncate">{displayName(names[slot - 1], slot)}</span>
            </Menu.Item>
          ))}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
