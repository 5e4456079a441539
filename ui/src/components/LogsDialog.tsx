import { Copy, FileDown, FolderOpen, Mail, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';

import { invoke } from '../bridge';
import { errorText } from '../lib/errorText';
import { clearLogs, logText, onLogsChanged, storedLogs, type LogEntry } from '../lib/logCapture';
import { SUPPORT_EMAIL } from '../lib/maker';
import { copyText, openExternal, showAlert } from '../lib/notify';
import { saveFile } from '../lib/saveFile';
import { Button } from './Button';
import { Dialog } from './Dialog';

function today(): string {
  const now = new Date();
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

export function supportMailLink(text: string): string {
  const subject = 'VKT Configurator Bug Report';
  const body = `Please describe what you were doing when the error occurred:\n\n\n--- Diagnostic Logs ---\n${text.slice(0, 1500)}`;
  return `mailto:${SUPPORT_EMAIL}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

// Without an e-mail program the log still has to reach support: by the clipboard.
function clipboardHint(empty: boolean): string | undefined {
  return empty ? undefined : '"Copy" puts the log on the clipboard, ready to paste into the e-mail.';
}

const levelStyle: Record<LogEntry['level'], string> = {
  info: '',
  warn: 'font-bold text-amber-500',
  error: 'font-bold text-destructive',
};

export function LogsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const [entries, setEntries] = useState<LogEntry[]>([]);
  // Each opening shows the list as stored now, and follows it while open.
  const [readFor, setReadFor] = useState(false);
  if (open !== readFor) {
    setReadFor(open);
    if (open) setEntries(storedLogs());
  }
  useEffect(() => (open ? onLogsChanged(() => setEntries(storedLogs())) : undefined), [open]);

  const text = logText(entries);
  const empty = entries.length === 0;

  async function openFolder() {
    try {
      await invoke('open_system_log_folder');
    } catch (error) {
      console.error('Failed to open log folder via native command', errorText(error));
      await showAlert('Could not open the system log folder automatically. It may not exist yet.', 'error');
    }
  }

  async function copy() {
    await copyText(text);
    await showAlert('Logs copied to clipboard!');
  }

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="System Diagnostics"
      description="VKT Configurator Logs & System Traces"
      testId="logs-dialog"
      wide
      footer={
        <>
          <Button variant="outline" onClick={() => void openFolder()}>
            <FolderOpen aria-hidden className="size-4" />
            Open System Log Folder
          </Button>
          <Button variant="outline" onClick={clearLogs}>
            <Trash2 aria-hidden className="size-4" />
            Clear Logs
          </Button>
          <Button variant="outline" disabled={empty} onClick={() => void copy().catch((e: unknown) => showAlert(errorText(e), 'error'))}>
            <Copy aria-hidden className="size-4" />
            Copy
          </Button>
          <Button
            variant="outline"
            disabled={empty}
            onClick={() =>
              void saveFile({ suggestedName: `VKT_CrashLog_${today()}.txt`, filterName: 'Text file', extensions: ['txt'], contents: text })
            }
          >
            <FileDown aria-hidden className="size-4" />
            Save .txt
          </Button>
          <Button onClick={() => void openExternal(supportMailLink(text), clipboardHint(empty))}>
            <Mail aria-hidden className="size-4" />
            Email Support
          </Button>
        </>
      }
    >
      {empty ? (
        <p className="py-8 text-center text-sm text-muted-foreground">No log messages yet.</p>
      ) : (
        <ol className="space-y-2 font-mono text-xs" data-testid="log-entries">
          {entries.map((entry, index) => (
            <li key={`${entry.timestamp}-${index}`} className="rounded-md border border-border bg-card p-2">
              <span className="text-muted-foreground">[{new Date(entry.timestamp).toLocaleString()}]</span>{' '}
              <span className={levelStyle[entry.level]}>{entry.message}</span>
              {entry.stack && <pre className="mt-1 overflow-x-auto whitespace-pre-wrap text-muted-foreground">{entry.stack}</pre>}
            </li>
          ))}
        </ol>
      )}
    </Dialog>
  );
}
