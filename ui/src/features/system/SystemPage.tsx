import { ScrollText } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { LogsDialog } from '../../components/LogsDialog';
import { PedalResponseCard } from './PedalResponseCard';
import { ReadingReferenceCard } from './ReadingReferenceCard';
import { SupportCard } from './support/SupportCard';

// The frame of the System page; its cards (software, device identity, pedal response, hardware tools) are
// added inside it.
export function SystemPage() {
  const [logsOpen, setLogsOpen] = useState(false);
  return (
    <div className="mx-auto max-w-6xl space-y-5 p-5">
      <header className="space-y-1">
        <h1 className="text-2xl">System & Diagnostics</h1>
        <p className="text-sm text-muted-foreground">Manage hardware firmware, system drivers, and view device identity.</p>
      </header>
      <Button variant="outline" onClick={() => setLogsOpen(true)}>
        <ScrollText aria-hidden className="size-4" />
        View System Logs
      </Button>
      <PedalResponseCard />
      <ReadingReferenceCard />
      <SupportCard />
      <LogsDialog open={logsOpen} onOpenChange={setLogsOpen} />
    </div>
  );
}
