import type { OptionDescription, SliderDescription } from '../../lib/mechanism/types';

const decimalsOf = (step: number) => (Number.isInteger(step) ? 0 : Math.min(3, String(step).split('.')[1]?.length ?? 1));

// One setting as a slider: the value shows at once while moving; letting go asks for the whole sweep.
export function SettingSlider({
  field,
  slider,
  value,
  reach,
  onMove,
  onRelease,
  children,
}: {
  field: string;
  slider: SliderDescription;
  value: unknown;
  reach?: { min: number; max: number } | undefined;
  onMove: (value: number) => void;
  onRelease: () => void;
  children?: React.ReactNode;
}) {
  const number = typeof value === 'number' ? value : slider.min;
  const span = slider.max - slider.min || 1;
  const warn = typeof slider.warnBelow === 'number' && number < slider.warnBelow;
  const outside = reach && (number < reach.min - 1e-9 || number > reach.max + 1e-9);
  return (
    <div className="space-y-1" data-testid={`slider-${field}`}>
      <div className="flex items-baseline justify-between gap-2 text-sm">
        <label htmlFor={`mech-${field}`} title={slider.hint}>
          {slider.label}
        </label>
        <span className={`tabular-nums ${warn || outside ? 'text-destructive' : 'text-muted-foreground'}`} data-testid={`value-${field}`}>
          {number.toFixed(decimalsOf(slider.step))}
          {slider.unit ? (slider.unit === '°' ? '°' : ` ${slider.unit}`) : ''}
        </span>
      </div>
      <div className="relative">
        {reach && (
          <span
            aria-hidden
            className="pointer-events-none absolute top-1/2 h-1 -translate-y-1/2 rounded-full bg-primary/25"
            style={{
              left: `${((Math.max(reach.min, slider.min) - slider.min) / span) * 100}%`,
              width: `${((Math.min(reach.max, slider.max) - Math.max(reach.min, slider.min)) / span) * 100}%`,
            }}
          />
        )}
        <input
          id={`mech-${field}`}
          type="range"
          min={slider.min}
          max={slider.max}
          step={slider.step}
          value={number}
          onChange={(event) => onMove(Number(event.target.value))}
          onPointerUp={onRelease}
          onKeyUp={onRelease}
          onBlur={onRelease}
          className="relative w-full accent-[var(--primary)]"
        />
      </div>
      {children}
    </div>
  );
}

// One option: a check box for a yes/no option, else a row of choices.
export function SettingOption({
  field,
  option,
  value,
  onChange,
}: {
  field: string;
  option: OptionDescription;
  value: unknown;
  onChange: (value: unknown) => void;
}) {
  const values = option.values.map((entry) => entry.value);
  if (values.length === 2 && values.includes(true) && values.includes(false)) {
    return (
      <label className="flex items-center gap-2 text-sm" title={option.hint} data-testid={`option-${field}`}>
        <input type="checkbox" checked={value === true} onChange={(event) => onChange(event.target.checked)} className="size-4 accent-[var(--primary)]" />
        {option.label}
      </label>
    );
  }
  return (
    <fieldset className="space-y-1" data-testid={`option-${field}`}>
      <legend className="text-sm" title={option.hint}>
        {option.label}
      </legend>
      <div className="flex flex-wrap gap-1.5">
        {option.values.map((entry) => (
          <button
            key={String(entry.value)}
            type="button"
            aria-pressed={entry.value === value}
            onClick={() => onChange(entry.value)}
            className={`cursor-pointer rounded-lg border px-3 py-1 text-xs transition-colors ${
              entry.value === value ? 'border-primary bg-primary text-primary-foreground' : 'border-border hover:bg-primary/10'
            }`}
          >
            {entry.label}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
