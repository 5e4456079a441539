// Diagnostics this computer sent ("vkt_sent_diagnostics", newest first), with the keys that delete them
// from the server while it still keeps them.
import { parseIsoTime } from '../isoTime';
import { hasTexts, StoredList } from '../storedList';

export interface SentDiagnostics {
  code: string;
  deleteKey: string;
  sentAt: string;
  deleteAfter: string;
}

const isSent = (value: unknown): value is SentDiagnostics => hasTexts(value, ['code', 'deleteKey', 'sentAt', 'deleteAfter']);

export const sentDiagnostics = new StoredList<SentDiagnostics>('vkt_sent_diagnostics', isSent, 20, (entry) => entry.code);

// What can still be deleted: the server has already removed what is past its date.
export function deletableDiagnostics(now: number): SentDiagnostics[] {
  return sentDiagnostics.read().filter((entry) => (parseIsoTime(entry.deleteAfter) ?? Number.NaN) > now);
}
