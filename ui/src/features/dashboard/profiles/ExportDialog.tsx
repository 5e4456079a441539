import { FileDown, Share2 } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../../components/Button';
import { Dialog } from '../../../components/Dialog';
import { IconTitle } from '../../../components/IconTitle';
import { EXPORT_DEFAULTS, STANDARD_NOTE, type PartChoice } from '../../../lib/profileFile';
import { PartChoices } from './PartChoices';

// "Export Configuration": what to put in the file (or in a share code: curves only).
export function ExportDialog({
  onClose,
  onSave,
  onShare,
}: {
  onClose: () => void;
  onSave: (choice: PartChoice) => Promise<boolean>;
  // Present while this build can share codes.
  onShare?: (choice: PartChoice) => void;
}) {
  const [choice, setChoice] = useState<PartChoice>(EXPORT_DEFAULTS);
  const [saving, setSaving] = useState(false);
  const nothing = !choice.curves.some(Boolean) && !choice.calibrations.some(Boolean);

  async function save() {
    setSaving(true);
    const saved = await onSave(choice);
    setSaving(false);
    if (saved) onClose();
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={<IconTitle icon={FileDown}>Export Configuration</IconTitle>}
      testId="export-dialog"
      footer={
        <div className="flex w-full flex-col items-end gap-2">
          <div className="flex flex-wrap justify-end gap-2">
            {onShare && (
              <Button variant="outline" disabled={!choice.curves.some(Boolean)} onClick={() => onShare(choice)} data-testid="share-as-code">
                <Share2 aria-hidden className="size-4" />
                Share as code
              </Button>
            )}
            <Button onClick={() => void save()} disabled={saving || nothing} data-testid="save-to-file">
              <FileDown aria-hidden className="size-4" />
              Save to File
            </Button>
          </div>
          {onShare && <p className="text-xs text-muted-foreground">Calibrations are not shared: they only fit your pedal.</p>}
        </div>
      }
    >
      <div className="space-y-4">
        <PartChoices choice={choice} onChange={setChoice} />
        <p className="text-sm text-muted-foreground">{STANDARD_NOTE}</p>
      </div>
    </Dialog>
  );
}
