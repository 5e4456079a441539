import { LoaderCircle, Trash2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import { Button } from './Button';

// A line of a list that the user can delete after saying yes to `question`. `onDelete` answers null once the
// item is gone (the list then drops the line) or the text of what went wrong, which the line shows.
export function DeletableItem({
  children,
  question,
  onDelete,
  deleteLabel,
  testId,
}: {
  children: ReactNode;
  question: string;
  onDelete: () => Promise<string | null>;
  // Shown beside the bin; without it the button is the bin alone.
  deleteLabel?: string;
  testId?: string;
}) {
  const [step, setStep] = useState<'shown' | 'asking' | 'deleting'>('shown');
  const [problem, setProblem] = useState<string | null>(null);

  async function remove() {
    setStep('deleting');
    setProblem(null);
    const failed = await onDelete();
    if (failed === null) return;
    setProblem(failed);
    setStep('shown');
  }

  return (
    <li className="rounded-lg border border-border bg-card px-3 py-2 text-sm" data-testid={testId}>
      <div className="flex flex-wrap items-center gap-3">
        <div className="min-w-0 flex-1">{children}</div>
        {step === 'shown' && (
          <Button variant="ghost" className="px-2 py-1 text-destructive" aria-label={deleteLabel ? undefined : 'Delete'} onClick={() => setStep('asking')} data-testid="delete">
            <Trash2 aria-hidden className="size-4" />
            {deleteLabel}
          </Button>
        )}
        {step === 'deleting' && <LoaderCircle aria-label="Deleting" className="size-4 animate-spin text-muted-foreground" />}
      </div>
      {step === 'asking' && (
        <div className="mt-2 flex flex-wrap items-center justify-between gap-2 border-t border-border pt-2">
          <p>{question}</p>
          <span className="flex gap-2">
            <Button variant="outline" className="py-1" onClick={() => setStep('shown')}>
              Keep
            </Button>
            <Button variant="destructive" className="py-1" onClick={() => void remove()} data-testid="delete-confirm">
              Delete
            </Button>
          </span>
        </div>
      )}
      {problem && (
        <p role="alert" className="mt-1.5 text-xs text-destructive">
          {problem}
        </p>
      )}
    </li>
  );
}
