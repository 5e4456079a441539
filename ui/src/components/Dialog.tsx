import * as AlertDialog from '@radix-ui/react-alert-dialog';
import * as RadixDialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import type { ReactNode } from 'react';

import { Button } from './Button';

const overlay = 'fixed inset-0 z-40 bg-black/55';
// No shadow: over the dark overlay it showed little, and the editors in dialogs redraw every frame, which
// made the blurred shadow around them be drawn again every frame too.
const content =
  'fixed left-1/2 top-1/2 z-50 flex max-h-[90vh] w-[min(40rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-xl border border-border bg-background p-6 focus:outline-none';

export function Dialog({
  open,
  onOpenChange,
  title,
  description,
  children,
  footer,
  testId,
  wide = false,
  keepOnOutsideClick = false,
  dismissible = true,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  testId?: string;
  wide?: boolean;
  // For dialogs holding work that a stray click beside them should not throw away.
  keepOnOutsideClick?: boolean;
  // False while something runs that the dialog must stay open for: no close button, Escape or outside click.
  dismissible?: boolean;
}) {
  const keepOpen = (event: Event) => {
    if (!dismissible) event.preventDefault();
  };
  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className={overlay} />
        <RadixDialog.Content
          className={`${content} ${wide ? 'w-[min(56rem,calc(100vw-2rem))]' : ''}`}
          data-testid={testId}
          onEscapeKeyDown={keepOpen}
          onInteractOutside={(event) => {
            if (keepOnOutsideClick) event.preventDefault();
            keepOpen(event);
          }}
          // The dialog itself takes the focus, so that no control shows a focus ring before the user moves.
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            (event.currentTarget as HTMLElement).focus();
          }}
        >
          <div className="flex items-start justify-between gap-4">
            <div className="space-y-1">
              <RadixDialog.Title className="text-lg">{title}</RadixDialog.Title>
              {description ? (
                <RadixDialog.Description className="text-sm text-muted-foreground">{description}</RadixDialog.Description>
              ) : (
                <RadixDialog.Description className="sr-only">{title}</RadixDialog.Description>
              )}
            </div>
            {dismissible && (
              <RadixDialog.Close asChild>
                <Button variant="ghost" className="-mr-2 -mt-2 px-2" aria-label="Close">
                  <X aria-hidden className="size-4" />
                </Button>
              </RadixDialog.Close>
            )}
          </div>
          {children && <div className="min-h-0 overflow-y-auto">{children}</div>}
          {footer && <div className="flex flex-wrap justify-end gap-2">{footer}</div>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

// Asks before something is lost: stay (the default), or go on anyway.
export function LeaveDialog({
  open,
  title,
  text,
  stayLabel = 'Stay Here',
  leaveLabel,
  onStay,
  onLeave,
  testId,
}: {
  open: boolean;
  title: string;
  text: string;
  stayLabel?: string;
  leaveLabel: string;
  onStay: () => void;
  onLeave: () => void;
  testId: string;
}) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onStay()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className={overlay} />
        <AlertDialog.Content className={content} data-testid={testId}>
          <AlertDialog.Title className="text-lg">{title}</AlertDialog.Title>
          <AlertDialog.Description className="text-sm text-muted-foreground">{text}</AlertDialog.Description>
          <div className="flex justify-end gap-2">
            {/* Plain buttons: Radix's Cancel and Action would also report a close, which reads as "stay". */}
            <Button variant="outline" onClick={onStay} autoFocus>
              {stayLabel}
            </Button>
            <Button variant="destructive" onClick={onLeave}>
              {leaveLabel}
            </Button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

// "Unapplied Changes": asks before something discards the edits that were not applied to the pedal.
export function UnappliedChangesDialog(props: {
  open: boolean;
  text: string;
  leaveLabel: string;
  onStay: () => void;
  onLeave: () => void;
}) {
  return <LeaveDialog {...props} title="Unapplied Changes" testId="unapplied-changes-dialog" />;
}
