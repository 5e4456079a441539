import type { Metric, Tone } from '../../lib/mechanism/readouts';

const toneClass: Record<Tone, string> = { normal: '', danger: 'text-destructive', ok: 'text-emerald-600 dark:text-emerald-400' };

// The figures of the shown frame, each with its status when it has one.
export function Metrics({ list }: { list: Metric[] }) {
  return (
    <dl className="grid content-start gap-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="metrics">
      {list.map((metric) => (
        <div key={metric.id} data-testid={`metric-${metric.id}`} className="space-y-0.5">
          <dt className="text-xs text-muted-foreground">{metric.label}</dt>
          <dd className={`text-xl tabular-nums ${toneClass[metric.tone]}`}>{metric.value}</dd>
          {metric.status && (
            <dd data-testid={`status-${metric.id}`} className={`text-xs ${toneClass[metric.status.tone]}`}>
              {metric.status.text}
            </dd>
          )}
        </div>
      ))}
    </dl>
  );
}
