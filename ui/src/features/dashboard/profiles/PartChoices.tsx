import { CheckboxField } from '../../../components/CheckboxField';
import type { PartChoice } from '../../../lib/profileFile';

const CHANNEL_NAMES = ['Clutch', 'Brake', 'Throttle'] as const;
type Group = keyof PartChoice;

// The two groups of check boxes of the export and import dialogs. `available` disables what a file lacks.
export function PartChoices({
  choice,
  onChange,
  available = { curves: [true, true, true], calibrations: [true, true, true] },
}: {
  choice: PartChoice;
  onChange: (choice: PartChoice) => void;
  available?: PartChoice;
}) {
  const set = (group: Group, index: number, on: boolean) => {
    const next = [...choice[group]] as PartChoice[Group];
    next[index] = on;
    onChange({ ...choice, [group]: next });
  };
  const groups: { group: Group; title: string }[] = [
    { group: 'calibrations', title: 'Calibration (this pedal only)' },
    { group: 'curves', title: 'Response Curves' },
  ];
  return (
    <div className="grid gap-4 sm:grid-cols-2">
      {groups.map(({ group, title }) => (
        <fieldset key={group} className="space-y-2.5 rounded-xl border border-border bg-card p-4">
          <legend className="px-1 text-xs uppercase tracking-wide text-muted-foreground" style={{ fontFamily: 'var(--font-heading)' }}>
            {title}
          </legend>
          {CHANNEL_NAMES.map((name, index) => (
            <CheckboxField
              key={name}
              label={name}
              checked={choice[group][index]!}
              disabled={!available[group][index]}
              onChange={(on) => set(group, index, on)}
              testId={`${group === 'curves' ? 'curve' : 'calibration'}-${name.toLowerCase()}`}
            />
          ))}
        </fieldset>
      ))}
    </div>
  );
}
