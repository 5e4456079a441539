import { meterPercent, meterText } from '../../lib/output';

export function Meter({ label, value, tone = 'primary', testId }: { label: string; value: number; tone?: 'primary' | 'amber'; testId?: string }) {
  const percent = meterPercent(value);
  return (
    <div className="space-y-1.5" data-testid={testId}>
      <div className="flex items-baseline justify-between gap-2 text-xs">
        <span className="text-muted-foreground" style={{ fontFamily: 'var(--font-heading)' }}>
          {label}
        </span>
        <span className="font-mono tabular-nums" data-testid={testId && `${testId}-percent`}>
          {percent}%
        </span>
      </div>
      <div
        className="h-2.5 overflow-hidden rounded-full bg-foreground/10"
        role="meter"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={65535}
        aria-valuenow={value}
      >
        {/* A transform instead of a width: the bar moves every frame without re-laying out the card. */}
        <div
          className={`h-full w-full origin-left rounded-full ${tone === 'amber' ? 'bg-amber-500' : 'bg-primary'}`}
          style={{ transform: `scaleX(${Number(percent) / 100})` }}
        />
      </div>
      <div className="flex justify-between text-[0.7rem] text-muted-foreground">
        <span className="font-mono tabular-nums" data-testid={testId && `${testId}-value`}>
          {meterText(value)}
        </span>
        <span>16-bit range</span>
      </div>
    </div>
  );
}
