import { useCallback } from 'react';

import type { ShareKind } from '../../bridge';
import { shortDate } from '../../lib/dates';
import { deleteFailureText } from '../../lib/shares/failure';
import { rememberedShares, type RememberedShare } from '../../lib/shares/remembered';
import { KIND_LABELS } from '../../lib/shares/rules';
import { deleteShare } from '../../lib/shares/service';
import { DeletableItem } from '../DeletableItem';
import { useStoredList } from '../useStoredList';

async function remove(share: RememberedShare): Promise<string | null> {
  const outcome = await deleteShare(share);
  return 'failure' in outcome ? deleteFailureText(share.code, outcome.failure) : null;
}

// "My shared codes": the codes this computer created of one kind, each deletable from the server.
export function SharedCodesList({ kind }: { kind: ShareKind }) {
  const ofKind = useCallback((entries: RememberedShare[]) => entries.filter((entry) => entry.kind === kind), [kind]);
  const shares = useStoredList(rememberedShares, ofKind);
  return (
    <section className="space-y-2" data-testid="my-shared-codes">
      <h3 className="text-xs uppercase tracking-wide text-muted-foreground">My shared codes</h3>
      {shares.length === 0 ? (
        <p className="text-sm text-muted-foreground">None yet.</p>
      ) : (
        <ul className="max-h-48 space-y-1.5 overflow-y-auto pr-1">
          {shares.map((share) => (
            <DeletableItem
              key={share.code}
              question={`Delete the code ${share.code} ("${share.name}")? Nobody can open it afterwards.`}
              onDelete={() => remove(share)}
              testId={`shared-code-${share.code}`}
            >
              <span className="flex min-w-0 items-center gap-3">
                <span className="font-mono tracking-wider">{share.code}</span>
                <span className="min-w-0 truncate">
                  <span className="font-medium">{share.name}</span>
                  <span className="text-muted-foreground">
                    {' '}
                    {KIND_LABELS[share.kind]}
                    {share.pedal && ` · ${share.pedal}`}
                    {` · ${shortDate(share.sharedAt)}`}
                  </span>
                </span>
              </span>
            </DeletableItem>
          ))}
        </ul>
      )}
    </section>
  );
}
