import { Maximize2, Unplug } from 'lucide-react';
import { memo } from 'react';

import { useNoSignalShown } from '../../../components/useSignalShown';
import { isLinear } from '../../../lib/curves';
import type { ChannelInfo } from '../../../lib/pedal';
import { GRID_STEPS, linePath } from './geometry';

// The card may be trusted again only after the signal has been back this long.
export const SIGNAL_RETURN_MS = 1000;

// The curve on its own, drawn again only when the curve changes. Its height follows from its width and the
// square view box, not a percentage of the square around it: WebKit lays a percentage-high SVG out again, and
// repaints it, with every layout of the page above it, such as a live reading's new text.
const CurveThumbnail = memo(function CurveThumbnail({ points }: { points: readonly number[] }) {
  return (
    <svg viewBox="0 0 100 100" className="h-auto w-full overflow-visible" aria-hidden>
      {GRID_STEPS.filter((step) => step % 20 === 0).map((step) => (
        <g key={step} className="stroke-foreground/10" vectorEffect="non-scaling-stroke">
          <line x1={step} x2={step} y1={0} y2={100} vectorEffect="non-scaling-stroke" />
          <line x1={0} x2={100} y1={step} y2={step} vectorEffect="non-scaling-stroke" />
        </g>
      ))}
      <line x1={0} y1={100} x2={100} y2={0} className="stroke-foreground/25" strokeDasharray="3 3" vectorEffect="non-scaling-stroke" />
      <path d={`${linePath(points)} L100 100 L0 100 Z`} className="fill-primary/10" />
      <path d={linePath(points)} fill="none" className="stroke-primary" strokeWidth={2.5} strokeLinejoin="round" vectorEffect="non-scaling-stroke" />
    </svg>
  );
});

// "{Channel} Mapping": the channel's curve in the edited profile, and the way into its editor.
export function CurveCard({ channel, points, noSignalNow, onOpen }: { channel: ChannelInfo; points: readonly number[]; noSignalNow: boolean; onOpen: () => void }) {
  const disabled = useNoSignalShown(noSignalNow, 0, SIGNAL_RETURN_MS);
  const editorName = `${channel.name} Interpolation Editor`;
  return (
    <section
      data-testid={`curve-card-${channel.key}`}
      data-disabled={disabled || undefined}
      className="relative overflow-hidden rounded-xl border border-border bg-card p-5"
    >
      <div className={`space-y-3 transition-opacity ${disabled ? 'opacity-40' : ''}`}>
        <header className="flex items-center justify-between gap-2">
          <div className="min-w-0">
            <h3 className="text-base">{channel.name} Mapping</h3>
            <p className="text-xs text-muted-foreground">{isLinear(points) ? 'Linear response' : 'Custom response curve'}</p>
          </div>
          <button
            type="button"
            disabled={disabled}
            aria-label={`Open the ${editorName}`}
            title={editorName}
            data-testid={`open-editor-${channel.key}`}
            onClick={onOpen}
            className="cursor-pointer rounded-lg p-2 text-muted-foreground transition-colors hover:bg-primary/10 hover:text-primary focus-visible:outline-2 focus-visible:outline-primary disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Maximize2 aria-hidden className="size-4" />
          </button>
        </header>
        <div className="group relative aspect-square w-full rounded-lg border border-border bg-background p-2">
          <CurveThumbnail points={points} />
          {/* Hidden rather than transparent: a transparent layer over the plot would be painted with every
              frame of the live view. */}
          {!disabled && (
            <div className="invisible absolute inset-0 flex items-center justify-center rounded-lg bg-background/30 group-hover:visible">
              <button
                type="button"
                data-testid={`launch-editor-${channel.key}`}
                onClick={onOpen}
                className="cursor-pointer rounded-lg bg-primary px-4 py-2 text-sm text-primary-foreground shadow-lg hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary"
              >
                Launch Editor
              </button>
            </div>
          )}
        </div>
      </div>
      {disabled && (
        <div className="absolute inset-0 flex items-center justify-center">
          <span className="flex items-center gap-2 rounded-lg border border-border bg-background/90 px-3 py-2 text-sm shadow" style={{ fontFamily: 'var(--font-heading)' }}>
            <Unplug aria-hidden className="size-4" />
            Pedal Disconnected
          </span>
        </div>
      )}
    </section>
  );
}
