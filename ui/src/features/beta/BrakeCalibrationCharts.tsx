import { useId } from 'react';

import { useLive } from '../../components/session';
import { footForce, sensorForce, type BrakeCorrection } from '../../lib/brake/correction';
import { COUNTS_PER_KG } from '../../lib/calibration/constants';
import { outputAt, RATED_FOOT_KGF } from '../../lib/mechanism/footRange';

const W = 320;
const H = 220;
const LEFT = 44;
const RIGHT = W - 12;
const TOP = 12;
const BOTTOM = H - 40;

const x = (value: number, max: number) => LEFT + (Math.min(Math.max(value, 0), max) / max) * (RIGHT - LEFT);
const y = (value: number, max: number) => BOTTOM - (Math.min(Math.max(value, 0), max) / max) * (BOTTOM - TOP);
// Unclamped, for curves drawn inside a clip of the plot area.
const freeX = (value: number, max: number) => LEFT + (value / max) * (RIGHT - LEFT);
const freeY = (value: number, max: number) => BOTTOM - (value / max) * (BOTTOM - TOP);
const line = (points: [number, number][]) => points.map(([px, py], i) => `${i === 0 ? 'M' : 'L'}${px.toFixed(1)} ${py.toFixed(1)}`).join(' ');

function Axes({ xMax, yMax, xTicks, yTicks, xTitle, yTitle }: { xMax: number; yMax: number; xTicks: number[]; yTicks: number[]; xTitle: string; yTitle: string }) {
  return (
    <>
      {yTicks.map((tick) => (
        <g key={`y${tick}`}>
          <line x1={LEFT} x2={RIGHT} y1={y(tick, yMax)} y2={y(tick, yMax)} className="stroke-border" />
          <text x={LEFT - 6} y={y(tick, yMax) + 4} textAnchor="end" className="fill-muted-foreground text-[10px]">
            {tick}
          </text>
        </g>
      ))}
      {xTicks.map((tick) => (
        <text key={`x${tick}`} x={x(tick, xMax)} y={BOTTOM + 14} textAnchor="middle" className="fill-muted-foreground text-[10px]">
          {tick}
        </text>
      ))}
      <line x1={LEFT} x2={RIGHT} y1={BOTTOM} y2={BOTTOM} className="stroke-muted-foreground" />
      <line x1={LEFT} x2={LEFT} y1={TOP} y2={BOTTOM} className="stroke-muted-foreground" />
      <text x={(LEFT + RIGHT) / 2} y={H - 6} textAnchor="middle" className="fill-foreground text-[11px]">
        {xTitle}
      </text>
      <text transform={`translate(11 ${(TOP + BOTTOM) / 2}) rotate(-90)`} textAnchor="middle" className="fill-foreground text-[11px]">
        {yTitle}
      </text>
    </>
  );
}

const ticksUpTo = (max: number, count: number) => {
  const raw = max / count;
  const step = [1, 2, 5, 10, 20, 25, 50].find((s) => s >= raw) ?? Math.ceil(raw / 50) * 50;
  const ticks: number[] = [];
  // Up to the first tick at or beyond the maximum, so that the whole curve fits.
  for (let t = 0; t < max + step - 1e-9; t += step) ticks.push(t);
  return ticks;
};

// "Brake: foot force calibration": how this setup turns the sensor's force into foot force, where the range's
// ends lie on it, and what the brake puts out for a foot force with foot force mode and without it.
export function BrakeCalibrationCharts({
  correction,
  taredAtRest,
  zero,
  startKgf,
  fullKgf,
  connected,
  footForceMode,
}: {
  correction: BrakeCorrection;
  taredAtRest: boolean;
  zero: number;
  startKgf: number;
  fullKgf: number;
  // The live point follows the brake's reading while the pedal is connected.
  connected: boolean;
  footForceMode: boolean;
}) {
  const clipId = useId().replace(/:/g, '');
  // Read here rather than by the brake's section, so that each reading redraws only these charts.
  const reading = useLive();
  const liveRaw = connected && reading.received ? reading.raw.ch2 : null;
  const { loadCellKgf, footKgf } = correction;
  const sensorMax = Math.max(correction.reach.loadCellMaxKgf, loadCellKgf.start + (footKgf.length - 1) * loadCellKgf.step);
  const sensorTicks = ticksUpTo(sensorMax, 5);
  const sensorAxis = sensorTicks[sensorTicks.length - 1]!;
  const footAxis = RATED_FOOT_KGF;
  const curve = line(
    footKgf.map((kgf, i) => [freeX(loadCellKgf.start + i * loadCellKgf.step, sensorAxis), freeY(kgf, footAxis)] as [number, number]),
  );
  const restFoot = footForce(correction, correction.rest.loadCellKgf);
  const live =
    liveRaw === null
      ? null
      : (() => {
          const sensorKg = (liveRaw - zero) / COUNTS_PER_KG + (taredAtRest ? correction.rest.loadCellKgf : 0);
          return { sensorKg, footKgf: Math.max(restFoot, footForce(correction, sensorKg)) };
        })();
  const ends = [
    { name: '0 %', foot: startKgf },
    { name: '100 %', foot: fullKgf },
  ];
  const offChart = fullKgf > footAxis;

  const outputTicks = ticksUpTo(Math.min(footAxis, Math.max(20, fullKgf * 1.15)), 5);
  const outputFootMax = outputTicks[outputTicks.length - 1]!;
  const samples: number[] = [];
  for (let i = 0; i <= 80; i++) samples.push(restFoot + ((outputFootMax - restFoot) * i) / 80);
  const withMode = line(samples.map((f) => [x(f, outputFootMax), y(outputAt(correction, startKgf, fullKgf, f, true) * 100, 100)]));
  const withoutMode = line(samples.map((f) => [x(f, outputFootMax), y(outputAt(correction, startKgf, fullKgf, f, false) * 100, 100)]));
  const liveOutput = live ? outputAt(correction, startKgf, fullKgf, live.footKgf, footForceMode) : null;

  return (
    <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="brake-calibration-charts">
      <h2 className="text-base">Brake: foot force calibration</h2>
      <div className="grid gap-4 md:grid-cols-2">
        <figure className="space-y-1">
          <svg viewBox={`0 0 ${W} ${H}`} className="w-full" role="img" aria-label="Foot force against the brake sensor's force">
            <Axes xMax={sensorAxis} yMax={footAxis} xTicks={sensorTicks} yTicks={[0, 50, 100, 150]} xTitle="Brake sensor (kg)" yTitle="Foot force (kgf)" />
            <clipPath id={`${clipId}-plot`}>
              <rect x={LEFT} y={TOP - 2} width={RIGHT - LEFT} height={BOTTOM - TOP + 2} />
            </clipPath>
            <path d={curve} clipPath={`url(#${clipId}-plot)`} fill="none" strokeWidth={2.5} className="stroke-primary" data-testid="calibration-curve" />
            {live && (
              <circle
                data-testid="calibration-live"
                cx={x(live.sensorKg, sensorAxis)}
                cy={y(live.footKgf, footAxis)}
                r={5}
                className="fill-amber-500 stroke-background"
                strokeWidth={1.5}
              />
            )}
            {/* The range's ends over the live point: at rest the foot sits on the 0 % point, and its label must stay readable. */}
            {ends.map((end) => {
              const sensorKg = sensorForce(correction, end.foot);
              const cx = x(sensorKg, sensorAxis);
              const cy = y(end.foot, footAxis);
              const start = end.name === '0 %';
              return (
                <g key={end.name} data-testid={`calibration-point-${start ? 'start' : 'full'}`}>
                  <circle cx={cx} cy={cy} r={4.5} fill="none" className="stroke-foreground" strokeWidth={2} />
                  <text
                    x={start ? cx + 9 : cx - 9}
                    y={start ? cy - 10 : cy + 4}
                    textAnchor={start ? 'start' : 'end'}
                    className="fill-foreground stroke-card text-[10px] [paint-order:stroke]"
                    strokeWidth={3}
                  >
                    {end.name}
                  </text>
                </g>
              );
            })}
          </svg>
          {offChart && <figcaption className="text-xs text-muted-foreground">100 % is above {RATED_FOOT_KGF} kgf</figcaption>}
        </figure>
        <figure className="space-y-1">
          <svg viewBox={`0 0 ${W} ${H}`} className="w-full" role="img" aria-label="Brake output against foot force">
            <Axes
              xMax={outputFootMax}
              yMax={100}
              xTicks={outputTicks}
              yTicks={[0, 25, 50, 75, 100]}
              xTitle="Foot force (kgf)"
              yTitle="Brake output (%)"
            />
            <path d={withoutMode} fill="none" strokeWidth={2} strokeDasharray="5 4" className="stroke-muted-foreground" data-testid="output-without-mode" />
            <path d={withMode} fill="none" strokeWidth={2.5} className="stroke-primary" data-testid="output-with-mode" />
            {live && liveOutput !== null && (
              <circle cx={x(live.footKgf, outputFootMax)} cy={y(liveOutput * 100, 100)} r={5} className="fill-amber-500 stroke-background" strokeWidth={1.5} />
            )}
          </svg>
          <figcaption className="flex flex-wrap gap-x-4 text-xs text-muted-foreground">
            <span>
              <span aria-hidden className="mr-1 inline-block h-0.5 w-4 bg-primary align-middle" />
              Foot force mode
            </span>
            <span>
              <span aria-hidden className="mr-1 inline-block h-0 w-4 border-t-2 border-dashed border-muted-foreground align-middle" />
              Without it (following the sensor)
            </span>
          </figcaption>
        </figure>
      </div>
      {live && liveOutput !== null && (
        <p className="text-sm tabular-nums" data-testid="pressing-now">
          Pressing now: {live.footKgf.toFixed(1)} kgf foot force → brake at {Math.round(liveOutput * 100)} %
        </p>
      )}
    </section>
  );
}
