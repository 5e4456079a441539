import { Check, LoaderCircle, Pencil } from 'lucide-react';
import { useRef, useState } from 'react';

import { displayName, limitNameBytes } from '../../../lib/presetNames';

// The loaded profile's name in capitals, and its inline rename. The field takes at most the 15 bytes the
// pedal keeps; Enter or the tick renames, Escape or leaving the field keeps the old name.
export function ProfileName({
  slot,
  storedName,
  active,
  onRename,
}: {
  slot: number;
  storedName: string | undefined;
  active: boolean;
  onRename: (name: string) => Promise<boolean>;
}) {
  const shown = displayName(storedName, slot);
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [empty, setEmpty] = useState(false);
  const tick = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement>(null);

  const open = () => {
    setText(shown);
    setEmpty(false);
    setEditing(true);
  };

  const submit = async () => {
    const name = text.trim();
    if (name === '') {
      setEmpty(true);
      return;
    }
    // The same name, as stored or as shown for a factory name, leaves the pedal alone.
    if (name === storedName || name === shown) {
      setEditing(false);
      return;
    }
    setBusy(true);
    const renamed = await onRename(name);
    setBusy(false);
    if (renamed) setEditing(false);
    // The pedal kept another name or none: the problem shows above, and the field stays to try again.
    else setTimeout(() => field.current?.focus());
  };

  if (!editing) {
    return (
      <div className="flex min-w-0 flex-wrap items-center gap-3">
        <span className="truncate text-xl" style={{ fontFamily: 'var(--font-heading)' }} data-testid="profile-name">
          {shown.toUpperCase()}
        </span>
        <button
          type="button"
          onClick={open}
          aria-label={`Rename P${slot}`}
          title="Rename"
          data-testid="rename"
          className="cursor-pointer rounded-md p-1.5 text-muted-foreground transition-colors hover:bg-primary/10 hover:text-primary focus-visible:outline-2 focus-visible:outline-primary"
        >
          <Pencil aria-hidden className="size-4" />
        </button>
        {active && (
          <span data-testid="currently-active" className="rounded-md bg-green-500/15 px-2 py-0.5 text-[0.7rem] text-green-700 dark:text-green-400" style={{ fontFamily: 'var(--font-heading)' }}>
            CURRENTLY ACTIVE
          </span>
        )}
      </div>
    );
  }

  return (
    <form
      className="space-y-1"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="flex items-center gap-2">
        <input
          ref={field}
          autoFocus
          aria-label={`Name of P${slot}`}
          data-testid="rename-field"
          value={text}
          disabled={busy}
          onChange={(event) => {
            setText(limitNameBytes(event.target.value));
            setEmpty(false);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.preventDefault();
              setEditing(false);
            }
          }}
          onBlur={(event) => {
            if (!busy && event.relatedTarget !== tick.current) setEditing(false);
          }}
          className="w-56 rounded-md border border-border bg-background px-2.5 py-1.5 text-base focus-visible:outline-2 focus-visible:outline-primary"
        />
        <button
          ref={tick}
          type="submit"
          disabled={busy}
          aria-label="Save the name"
          data-testid="rename-save"
          className="cursor-pointer rounded-md bg-primary p-2 text-primary-foreground hover:bg-primary/90 disabled:opacity-60"
        >
          {busy ? <LoaderCircle aria-hidden className="size-4 animate-spin" /> : <Check aria-hidden className="size-4" />}
        </button>
      </div>
      {empty && <p className="text-xs text-destructive">Type a name, or press Esc to keep “{shown}”.</p>}
    </form>
  );
}
