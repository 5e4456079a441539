import { useRef } from 'react';

import { Button } from '../../components/Button';
import {
  autoMinTip,
  forceFromPosition,
  keyStep,
  positionOfForce,
  RANGE_STEPS,
  RATED_FOOT_KGF,
  rangeText,
  START_STEP_KGF,
  type FootRange,
  type StartSetting,
} from '../../lib/mechanism/footRange';
import type { SliderDescription } from '../../lib/mechanism/types';

type Handle = 'start' | 'top';

// The brake's foot force range: a two-handle slider on a logarithmic scale, the start below and the top
// (`maxFoot`) above.
export function FootForceRange({
  slider,
  maxFoot,
  setting,
  range,
  padGapKgf,
  padGapFitted,
  onStart,
  onMaxFoot,
  onRelease,
}: {
  slider: SliderDescription;
  maxFoot: number;
  setting: StartSetting;
  range: FootRange;
  padGapKgf: number | null;
  padGapFitted: boolean;
  onStart: (setting: StartSetting) => void;
  onMaxFoot: (kgf: number) => void;
  onRelease: () => void;
}) {
  const track = useRef<HTMLDivElement>(null);
  const dragging = useRef<Handle | null>(null);
  const scaleMax = slider.max;
  const share = (kgf: number) => (positionOfForce(kgf, scaleMax) / RANGE_STEPS) * 100;
  const startShare = share(range.startKgf);
  const topShare = share(maxFoot);

  const setFrom = (handle: Handle, value: number) => {
    if (handle === 'top') onMaxFoot(value);
    else onStart(value);
  };
  const bounds = (handle: Handle): [number, number, number] =>
    handle === 'top' ? [1, slider.min, slider.max] : [START_STEP_KGF, 0, Math.max(0, maxFoot - START_STEP_KGF)];

  const positionAt = (clientX: number) => {
    const box = track.current?.getBoundingClientRect();
    if (!box || box.width <= 0) return 0;
    return ((clientX - box.left) / box.width) * RANGE_STEPS;
  };
  const move = (handle: Handle, clientX: number) => {
    const [unit, low, high] = bounds(handle);
    setFrom(handle, forceFromPosition(positionAt(clientX), scaleMax, unit, low, high));
  };

  const keyDown = (handle: Handle, value: number) => (event: React.KeyboardEvent) => {
    const [unit, low, high] = bounds(handle);
    let next: number | null = null;
    if (event.key === 'ArrowRight' || event.key === 'ArrowUp') next = keyStep(value, 1, scaleMax, unit, low, high);
    else if (event.key === 'ArrowLeft' || event.key === 'ArrowDown') next = keyStep(value, -1, scaleMax, unit, low, high);
    else if (event.key === 'Home') next = low;
    else if (event.key === 'End') next = high;
    if (next === null) return;
    event.preventDefault();
    setFrom(handle, next);
  };

  const thumb = (handle: Handle, value: number, at: number, label: string, text: string) => (
    <span
      role="slider"
      tabIndex={0}
      aria-label={label}
      aria-valuemin={handle === 'top' ? slider.min : 0}
      aria-valuemax={handle === 'top' ? slider.max : maxFoot}
      aria-valuenow={value}
      aria-valuetext={text}
      data-testid={`range-${handle}`}
      onKeyDown={keyDown(handle, value)}
      onKeyUp={handle === 'top' ? onRelease : undefined}
      onPointerDown={(event) => {
        event.preventDefault();
        event.currentTarget.focus();
        event.currentTarget.setPointerCapture(event.pointerId);
        dragging.current = handle;
      }}
      onPointerMove={(event) => {
        if (dragging.current === handle) move(handle, event.clientX);
      }}
      onPointerUp={() => {
        dragging.current = null;
        if (handle === 'top') onRelease();
      }}
      className="absolute top-1/2 size-4 -translate-x-1/2 -translate-y-1/2 cursor-grab touch-none rounded-full border-2 border-primary bg-background shadow focus-visible:ring-2 focus-visible:ring-primary/50 focus-visible:outline-none"
      style={{ left: `${at}%`, zIndex: handle === 'start' && at > 95 ? 2 : 1 }}
    />
  );

  const ratedShare = share(RATED_FOOT_KGF);
  const ticks = [1, 2, 5, 10, 20, 50, 100].filter((kgf) => kgf < scaleMax).concat([scaleMax]);
  return (
    <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="foot-force-range">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h2 className="text-base" title={slider.hint}>
          Foot force range
        </h2>
        <span className="tabular-nums text-sm" data-testid="range-text">
          {rangeText(range)}
        </span>
      </div>
      <p className="text-xs text-muted-foreground">
        Where your brake starts (0 %) and where it is fully on (100 %), in the force of your foot. The top is this setup&apos;s maximum foot force; Auto
        min starts the brake where the pad gap closes.
      </p>
      <div className="px-2 pt-2 pb-5">
        <div
          ref={track}
          className="relative h-1.5 rounded-full bg-border"
          onPointerDown={(event) => {
            if (event.target !== event.currentTarget) return;
            // A click on the track moves the nearer handle there.
            const position = (positionAt(event.clientX) / RANGE_STEPS) * 100;
            move(Math.abs(position - startShare) <= Math.abs(position - topShare) ? 'start' : 'top', event.clientX);
            onRelease();
          }}
        >
          <span aria-hidden className="pointer-events-none absolute inset-y-0 rounded-full bg-muted-foreground/30" style={{ left: 0, width: `${startShare}%` }} />
          <span
            aria-hidden
            className="pointer-events-none absolute inset-y-0 rounded-full bg-primary"
            style={{ left: `${startShare}%`, width: `${Math.max(0, topShare - startShare)}%` }}
          />
          {RATED_FOOT_KGF < scaleMax && (
            <span aria-hidden className="pointer-events-none absolute -top-1 h-3.5 w-px bg-destructive/60" style={{ left: `${ratedShare}%` }} />
          )}
          {thumb('start', Number(range.startKgf.toFixed(1)), startShare, 'Start of the brake', `${range.startKgf.toFixed(1)} kgf`)}
          {thumb('top', maxFoot, topShare, 'Max foot force', `${maxFoot} kgf`)}
          {ticks.map((kgf) => (
            <span key={kgf} aria-hidden className="absolute top-3 -translate-x-1/2 text-[10px] text-muted-foreground tabular-nums" style={{ left: `${share(kgf)}%` }}>
              {kgf}
            </span>
          ))}
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <Button
          variant={setting === 'auto' ? 'primary' : 'outline'}
          className="px-3 py-1"
          title={autoMinTip(padGapKgf, padGapFitted)}
          aria-pressed={setting === 'auto'}
          onClick={() => onStart('auto')}
          data-testid="auto-min"
        >
          Auto min
        </Button>
      </div>
      <div className="space-y-1 text-sm" data-testid="range-notes">
        {range.topsOut && <p className="text-muted-foreground">This setup tops out at {Math.round(range.fullKgf)} kgf, so 100 % is there.</p>}
        {range.aboveRated && <p className="text-amber-600 dark:text-amber-400">100 % is above the {RATED_FOOT_KGF} kgf the pedal is rated for.</p>}
        {range.problem && (
          <p className="text-destructive" role="alert" data-testid="range-problem">
            {range.problem}
          </p>
        )}
      </div>
    </section>
  );
}
