import { FileUp } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../../components/Button';
import { Dialog } from '../../../components/Dialog';
import { IconTitle } from '../../../components/IconTitle';
import { importDefaults, originNote, type ImportedProfile, type PartChoice } from '../../../lib/profileFile';
import { PartChoices } from './PartChoices';

// "Import Configuration": which of the file's parts go into the edited profile.
export function ImportDialog({
  imported,
  pedal,
  onClose,
  onApply,
}: {
  imported: ImportedProfile;
  pedal: { pedalUid: string | null; firmware: string | null };
  onClose: () => void;
  onApply: (choice: PartChoice) => void;
}) {
  const [choice, setChoice] = useState<PartChoice>(() => importDefaults(imported));
  const available: PartChoice = {
    curves: imported.curves.map((curve) => curve !== null) as PartChoice['curves'],
    calibrations: imported.calibrations.map((calibration) => calibration !== null) as PartChoice['calibrations'],
  };
  const nothing = !choice.curves.some(Boolean) && !choice.calibrations.some(Boolean);
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={<IconTitle icon={FileUp}>Import Configuration</IconTitle>}
      description="The chosen parts replace those of the profile you are editing. Nothing reaches the pedal until you apply."
      testId="import-dialog"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => onApply(choice)} disabled={nothing} data-testid="apply-imports">
            Apply Selected Imports
          </Button>
        </>
      }
    >
      <div className="space-y-4">
        <PartChoices choice={choice} onChange={setChoice} available={available} />
        <p className="text-sm text-muted-foreground" data-testid="import-note">
          {originNote(imported, pedal)}
        </p>
      </div>
    </Dialog>
  );
}
