import { useId } from 'react';

import {
  CHART_BOTTOM,
  CHART_HEIGHT,
  CHART_LEFT,
  CHART_RIGHT,
  CHART_WIDTH,
  chartX,
  chartY,
  degToMm,
  geometryProblem,
} from '../../lib/mechanism/readouts';
import type { Frame, SolveAnswer } from '../../lib/mechanism/types';

const CHART_TOP = CHART_BOTTOM - 448;

// "Force response": foot force against travel from the server's paths, with the reference and the frame shown.
export function ForceChart({
  answer,
  frame,
  xMaxDeg,
  yTicksKgf,
  inMm,
  reference,
  badge,
  deadBelowKgf = null,
}: {
  answer: SolveAnswer | null;
  frame: Frame | null;
  xMaxDeg: number;
  yTicksKgf: number[];
  inMm: boolean;
  reference: { path: string; radiusMm: number | null } | null;
  badge: string | null;
  // Below this foot force the brake puts out nothing yet: that part of the curve is drawn faint.
  deadBelowKgf?: number | null;
}) {
  const top = yTicksKgf[yTicksKgf.length - 1] ?? 1;
  const radius = answer?.travel?.footRadiusMm;
  const mm = inMm && typeof radius === 'number' && radius > 0 ? radius : null;
  const xTicks: number[] = [];
  for (let deg = 0; deg <= xMaxDeg + 1e-9; deg += 5) xTicks.push(deg);
  // Stretch the reference so that equal millimetres at the foot line up when its foot radius differs.
  const stretch = mm && reference?.radiusMm ? reference.radiusMm / mm : 1;
  const point =
    frame && typeof frame.footKgf === 'number'
      ? { x: chartX(Math.min(frame.travelDeg, xMaxDeg), xMaxDeg), y: chartY(Math.min(Math.max(frame.footKgf, 0), top), top) }
      : null;
  const problem = geometryProblem(answer);
  const deadY = typeof deadBelowKgf === 'number' && deadBelowKgf > 0 ? chartY(Math.min(deadBelowKgf, top), top) : null;
  const clipId = useId().replace(/:/g, '');
  const live = deadY === null ? undefined : `url(#${clipId}-live)`;
  return (
    <figure className="relative space-y-2" data-testid="force-chart">
      <figcaption className="flex items-center justify-between gap-3">
        <h3 className="text-sm">Force response</h3>
        {badge && (
          <span data-testid="chart-badge" className="rounded-full bg-primary/12 px-3 py-0.5 text-xs text-primary">
            {badge}
          </span>
        )}
      </figcaption>
      <svg viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`} className="w-full" role="img" aria-label="Foot force against pedal travel">
        {yTicksKgf.map((tick) => (
          <g key={tick}>
            <line x1={CHART_LEFT} x2={CHART_RIGHT} y1={chartY(tick, top)} y2={chartY(tick, top)} className="stroke-border" />
            <text x={CHART_LEFT - 8} y={chartY(tick, top) + 4} textAnchor="end" className="fill-muted-foreground text-[13px]">
              {tick}
            </text>
          </g>
        ))}
        {xTicks.map((deg) => (
          <text key={deg} x={chartX(deg, xMaxDeg)} y={CHART_BOTTOM + 20} textAnchor="middle" className="fill-muted-foreground text-[13px]">
            {mm ? Math.round(degToMm(deg, mm)) : deg}
          </text>
        ))}
        <line x1={CHART_LEFT} x2={CHART_LEFT} y1={CHART_TOP} y2={CHART_BOTTOM} className="stroke-muted-foreground" />
        <line x1={CHART_LEFT} x2={CHART_RIGHT} y1={CHART_BOTTOM} y2={CHART_BOTTOM} className="stroke-muted-foreground" />
        <text x={(CHART_LEFT + CHART_RIGHT) / 2} y={CHART_BOTTOM + 44} textAnchor="middle" className="fill-foreground text-[14px]">
          {mm ? 'Pedal travel (mm)' : 'Pedal travel (°)'}
        </text>
        <text
          transform={`translate(16 ${(CHART_TOP + CHART_BOTTOM) / 2}) rotate(-90)`}
          textAnchor="middle"
          className="fill-foreground text-[14px]"
        >
          Foot force (kgf)
        </text>
        {reference && (
          <path
            data-testid="chart-reference"
            d={reference.path}
            transform={stretch !== 1 ? `translate(${CHART_LEFT} 0) scale(${stretch} 1) translate(${-CHART_LEFT} 0)` : undefined}
            fill="none"
            strokeWidth={3}
            strokeDasharray="6 5"
            className="stroke-muted-foreground opacity-50"
          />
        )}
        {deadY !== null && (
          <defs>
            <clipPath id={`${clipId}-live`}>
              <rect x={0} y={0} width={CHART_WIDTH} height={deadY} />
            </clipPath>
            <clipPath id={`${clipId}-dead`}>
              <rect x={0} y={deadY} width={CHART_WIDTH} height={CHART_HEIGHT - deadY} />
            </clipPath>
          </defs>
        )}
        {deadY !== null &&
          [answer?.chart?.safePath, answer?.chart?.dangerPath].map(
            (path, index) =>
              path && (
                <path
                  key={index}
                  data-testid="chart-dead-zone"
                  d={path}
                  clipPath={`url(#${clipId}-dead)`}
                  fill="none"
                  strokeWidth={3.5}
                  strokeDasharray="2 6"
                  strokeLinecap="round"
                  className="stroke-muted-foreground"
                />
              ),
          )}
        {answer?.chart?.safePath && (
          <path data-testid="chart-safe" d={answer.chart.safePath} clipPath={live} fill="none" strokeWidth={3.5} strokeLinejoin="round" className="stroke-primary" />
        )}
        {answer?.chart?.dangerPath && (
          <path data-testid="chart-danger" d={answer.chart.dangerPath} clipPath={live} fill="none" strokeWidth={3.5} strokeLinejoin="round" className="stroke-destructive" />
        )}
        {point && !problem && (
          <g data-testid="chart-point">
            <line x1={point.x} x2={point.x} y1={CHART_TOP} y2={CHART_BOTTOM} strokeDasharray="3 4" className="stroke-primary/50" />
            <circle cx={point.x} cy={point.y} r={7} className="fill-background stroke-primary" strokeWidth={3} />
          </g>
        )}
      </svg>
      {problem && (
        <p data-testid="chart-invalid" className="absolute inset-x-10 top-1/3 rounded-lg border border-destructive/40 bg-background/90 p-4 text-center text-sm text-destructive">
          {problem}
        </p>
      )}
    </figure>
  );
}
