import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';

import { copyText } from '../lib/notify';
import { Button } from './Button';

// "Copy", then "Copied" for a moment; when the clipboard refuses, `failureText` says what to do instead.
export function CopyButton({
  text,
  copiedForMs,
  failureText,
  testId,
}: {
  text: string;
  copiedForMs: number;
  failureText: string;
  testId?: string;
}) {
  const [state, setState] = useState<'idle' | 'copied' | 'failed'>('idle');
  useEffect(() => {
    if (state !== 'copied') return;
    const timer = setTimeout(() => setState('idle'), copiedForMs);
    return () => clearTimeout(timer);
  }, [state, copiedForMs]);

  return (
    <span className="inline-flex flex-col items-end gap-1">
      <Button
        variant="outline"
        className="py-1.5"
        data-testid={testId}
        onClick={() =>
          void copyText(text).then(
            () => setState('copied'),
            () => setState('failed'),
          )
        }
      >
        {state === 'copied' ? <Check aria-hidden className="size-4" /> : <Copy aria-hidden className="size-4" />}
        {state === 'copied' ? 'Copied' : 'Copy'}
      </Button>
      {state === 'failed' && <span className="text-xs text-destructive">{failureText}</span>}
    </span>
  );
}

// A code the user hands on: large, in a fixed-width font, selectable in one click.
export function CodeText({ code, testId }: { code: string; testId?: string }) {
  return (
    <code data-testid={testId} className="select-all rounded-lg border border-border bg-card px-3 py-2 font-mono text-lg tracking-widest">
      {code}
    </code>
  );
}
