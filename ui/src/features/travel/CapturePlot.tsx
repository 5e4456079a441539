import type { ForceAxis, PlotPoint, Slots } from '../../lib/travel';

// The square "Mapping Capture" plot: saved overlays, the recording and the live marker, in % of the plot.
export function CapturePlot({
  axis,
  yTitle,
  height,
  recording,
  overlays,
  live,
  marker,
}: {
  axis: ForceAxis;
  yTitle: string;
  height: (yKg: number) => number;
  recording: PlotPoint[];
  overlays: Slots;
  live: PlotPoint | null;
  marker: string[] | null;
}) {
  const path = (points: PlotPoint[]) => points.map((p) => `${p.x.toFixed(2)},${(100 - height(p.yKg)).toFixed(2)}`).join(' ');
  return (
    <div className="flex gap-2">
      <div className="flex items-center">
        <span className="-rotate-180 text-xs text-muted-foreground [writing-mode:vertical-rl]">{yTitle}</span>
      </div>
      <div className="flex flex-col justify-between py-0 text-right font-mono text-[0.65rem] text-muted-foreground" data-testid="y-labels">
        {[...axis.labels].reverse().map((label, i) => (
          <span key={i}>{label}</span>
        ))}
      </div>
      <div className="min-w-0 flex-1">
        <div className="relative aspect-square w-full max-w-[36rem] rounded-lg border border-border bg-background/50">
          <svg viewBox="0 0 100 100" preserveAspectRatio="none" className="absolute inset-0 size-full overflow-hidden" aria-label="Mapping Capture plot">
            {[25, 50, 75].map((at) => (
              <g key={at} className="stroke-foreground/10" strokeWidth={0.3}>
                <line x1={at} x2={at} y1={0} y2={100} />
                <line x1={0} x2={100} y1={at} y2={at} />
              </g>
            ))}
            {overlays.map(
              (slot, i) =>
                slot?.visible && (
                  <polyline key={i} points={path(slot.points)} fill="none" stroke={slot.color} strokeWidth={0.8} vectorEffect="non-scaling-stroke" data-testid={`overlay-${i + 1}`} />
                ),
            )}
            <polyline points={path(recording)} fill="none" className="stroke-primary" strokeWidth={2} vectorEffect="non-scaling-stroke" data-testid="recording" />
          </svg>
          {live && marker && (
            <div className="pointer-events-none absolute" style={{ left: `${live.x}%`, bottom: `${Math.min(100, Math.max(0, height(live.yKg)))}%` }}>
              <span className="absolute -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-background bg-primary p-1.5 shadow" />
              <span className="absolute left-3 bottom-2 whitespace-nowrap rounded-md border border-border bg-background/90 px-1.5 py-0.5 font-mono text-[0.65rem] shadow" data-testid="live-marker">
                {marker[0]}
                <br />
                {marker[1]}
              </span>
            </div>
          )}
        </div>
        <p className="mt-1 text-center text-xs text-muted-foreground">Throttle Travel (Distance)</p>
      </div>
    </div>
  );
}
