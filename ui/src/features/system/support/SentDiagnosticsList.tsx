import { useCallback } from 'react';

import { invoke } from '../../../bridge';
import { DeletableItem } from '../../../components/DeletableItem';
import { useStoredList } from '../../../components/useStoredList';
import { shortDate } from '../../../lib/dates';
import { deleteFailure, deleteProblem } from '../../../lib/diagnostics/reply';
import { deletableDiagnostics, sentDiagnostics, type SentDiagnostics } from '../../../lib/diagnostics/sent';
import { errorText } from '../../../lib/errorText';

async function remove(entry: SentDiagnostics): Promise<string | null> {
  let problem: string | null;
  try {
    problem = deleteProblem(entry.code, await invoke('support_delete', { code: entry.code, deleteKey: entry.deleteKey }));
  } catch (error) {
    return deleteFailure(entry.code, error);
  }
  if (problem !== null) return problem;
  try {
    sentDiagnostics.remove(entry.code);
    return null;
  } catch (error) {
    return `${entry.code} is deleted from VKT's server, but this list couldn't be updated: ${errorText(error)}.`;
  }
}

// "Sent diagnostics": what this computer sent and the server still keeps, each deletable.
export function SentDiagnosticsList() {
  const stillKept = useCallback(() => deletableDiagnostics(Date.now()), []);
  const sent = useStoredList(sentDiagnostics, stillKept);
  if (sent.length === 0) return null;
  return (
    <section className="space-y-2" data-testid="sent-diagnostics">
      <h3 className="text-xs uppercase tracking-wide text-muted-foreground">Sent diagnostics</h3>
      <ul className="space-y-1.5">
        {sent.map((entry) => (
          <DeletableItem
            key={entry.code}
            question={`Delete the diagnostics ${entry.code} from VKT's server? Support can't read them after that.`}
            onDelete={() => remove(entry)}
            deleteLabel="Delete"
            testId={`sent-${entry.code}`}
          >
            <span className="font-mono tracking-wider">{entry.code}</span>{' '}
            <span className="text-muted-foreground">
              sent {shortDate(entry.sentAt)}, kept until {shortDate(entry.deleteAfter)}
            </span>
          </DeletableItem>
        ))}
      </ul>
    </section>
  );
}
