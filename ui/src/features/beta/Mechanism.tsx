import { useState, type ReactNode } from 'react';

import { Switch } from '../../components/Switch';
import { applyMatrix, intoFrame, overloadedSprings, placedParts, springColour, type Matrix, type PartName } from '../../lib/mechanism/drawing';
import { transformText } from '../../lib/mechanism/frames';
import { geometryProblem } from '../../lib/mechanism/readouts';
import { readSwitch, SEE_THROUGH_KEY, writeSwitch } from '../../lib/mechanism/stored';
import type { Config, Frame, Pedal, SolveAnswer, Transform } from '../../lib/mechanism/types';
import {
  Adjuster,
  Arm,
  BasePlate,
  BellCrank,
  Coil,
  CollisionMarker,
  EndStop,
  Face,
  LoadCell,
  Pad,
  Post,
  Plunger,
  RodEnd,
  Rocker,
  Spacers,
  Stretched,
  TieRodBody,
  Tower,
  Washer,
  WarningBox,
} from './artwork';

const DEFAULT_VIEW_BOX = [-120, -300, 420, 360];
const ROCKER_EYES: Record<string, [number, number]> = { road: [-4.862, 27.575], race: [-6.251, 35.453] };
// Artwork length and coil radius of each spring, in millimetres.
const SPRINGS: Partial<Record<PartName, { length: number; radius: number; coils: number }>> = {
  spring1: { length: 45, radius: 12, coils: 7 },
  spring2: { length: 45, radius: 12, coils: 7 },
  spring: { length: 80, radius: 9, coils: 11 },
  returnSpring: { length: 60, radius: 5.5, coils: 10 },
};
const THROTTLE_SPRING = { length: 90, radius: 10, coils: 12 };
// The plunger's tip lies where the pad's gap and length and the cup end, measured from the load cell's pin.
const PLUNGER_TIP_FROM_PIN_MM = 34;

const isMatrix = (transform: Transform): transform is Matrix => Array.isArray(transform);
const distance = (a: Transform | undefined, b: Transform | undefined) =>
  a && b && isMatrix(a) && isMatrix(b) ? Math.hypot(a[4] - b[4], a[5] - b[5]) : null;

function Placed({ transform, children }: { transform: Transform; children: ReactNode }) {
  return <g transform={transformText(transform) ?? undefined}>{children}</g>;
}

// The moving side view of one pedal: each part's artwork placed where the frame puts it.
export function Mechanism({
  pedal,
  config,
  frame,
  answer,
  restFrame,
}: {
  pedal: Pedal;
  config: Config;
  frame: Frame | null;
  answer: SolveAnswer | null;
  restFrame: Frame | null;
}) {
  const [seeThrough, setSeeThrough] = useState(() => readSwitch(SEE_THROUGH_KEY));
  const parts = placedParts(frame, answer);
  const flags = frame?.flags ?? {};
  const warned = new Set(overloadedSprings(pedal, config.springs, flags.springOverload === true));
  const tieRodFitted = config.tieRodFitted !== false;
  const restRender = restFrame?.render ?? frame?.render ?? {};
  const tipMm = Math.max(20, (distance(restRender.plunger, restRender.loadCell) ?? 110) - PLUNGER_TIP_FROM_PIN_MM);
  const pivotOf = (part: PartName) => {
    const found = parts.find((entry) => entry.part === part)?.transform;
    return found && isMatrix(found) ? { x: found[4], y: found[5] } : null;
  };

  // Brackets on the base up to the end-stop's bumper and the clutch's return spring, which the base carries.
  const baseTransform = parts.find((entry) => entry.part === 'base')?.transform;
  const onBase = (part: PartName, x: number, y: number) => {
    const placed = parts.find((entry) => entry.part === part)?.transform;
    if (!placed || !isMatrix(placed) || !baseTransform || !isMatrix(baseTransform)) return null;
    const [wx, wy] = applyMatrix(placed, x, y);
    return intoFrame(baseTransform, wx, wy);
  };
  const stopFoot = onBase('endStop', 0, 21);
  const returnStop = pedal === 'clutch' ? onBase('returnSpring', 0, 0) : null;

  const art = (part: PartName, transform: Transform): ReactNode => {
    const spring = part === 'spring' && pedal === 'throttle' ? THROTTLE_SPRING : SPRINGS[part];
    if (spring) {
      const colour = springColour(pedal, part, config);
      const body = (
        <>
          <Coil length={spring.length} radius={spring.radius} coils={spring.coils} colour={part === 'returnSpring' ? 'blue' : colour} />
          {warned.has(part) && <WarningBox length={spring.length} radius={spring.radius} />}
        </>
      );
      if (!isMatrix(transform)) return <Placed transform={transform}>{body}</Placed>;
      return <Stretched matrix={transform} length={spring.length} body={body} start={part === 'spring2' ? <Washer /> : null} />;
    }
    switch (part) {
      case 'base':
        return (
          <Placed transform={transform}>
            <BasePlate faded={pedal === 'clutch' && seeThrough}>
              {pedal === 'brake' && tieRodFitted && <Tower x={120} y={-30} />}
              {pedal === 'brake' && !tieRodFitted && <Tower x={128.2} y={-23.6} />}
              {pedal === 'brake' && <Tower x={206.5} y={12.1} width={30} />}
              {pedal === 'clutch' && <Tower x={120} y={-30} />}
              {pedal === 'throttle' && <Tower x={90.1} y={-22.9} width={22} />}
              {stopFoot && stopFoot[1] < 30 && <Post x={stopFoot[0]} y={stopFoot[1]} />}
              {returnStop && returnStop[1] < 30 && <Tower x={returnStop[0]} y={returnStop[1]} width={18} />}
            </BasePlate>
          </Placed>
        );
      case 'endStop':
        return (
          <Placed transform={transform}>
            <EndStop />
          </Placed>
        );
      case 'adjuster':
        return (
          <Placed transform={transform}>
            <Adjuster throttle={pedal === 'throttle'} />
          </Placed>
        );
      case 'loadCell':
        return (
          <Placed transform={transform}>
            <LoadCell />
          </Placed>
        );
      case 'padGap':
        return isMatrix(transform) ? <Stretched matrix={transform} length={15} body={<Pad />} /> : null;
      case 'spacers':
        return isMatrix(transform) ? <Stretched matrix={transform} length={10} body={<Spacers />} /> : null;
      case 'plunger':
        return (
          <Placed transform={transform}>
            <Plunger tipMm={tipMm} />
          </Placed>
        );
      case 'bellCrank':
        return (
          <Placed transform={transform}>
            {pedal === 'clutch' ? (
              <Rocker eye={ROCKER_EYES[String(config.profile)] ?? (ROCKER_EYES.road as [number, number])} />
            ) : (
              <BellCrank pinMm={typeof config.BJ === 'number' ? config.BJ : 45} />
            )}
          </Placed>
        );
      case 'tieRod':
        return isMatrix(transform) ? <Stretched matrix={transform} length={100} body={<TieRodBody />} start={<RodEnd />} end={<RodEnd />} /> : null;
      case 'arm':
        return (
          <Placed transform={transform}>
            <Arm holes={pedal === 'brake' ? (tieRodFitted ? [80] : [70]) : pedal === 'clutch' ? [40, 80] : []} />
          </Placed>
        );
      case 'face':
        return (
          <Placed transform={transform}>
            <Face />
          </Placed>
        );
      default:
        return null;
    }
  };

  const markers: { x: number; y: number }[] = [];
  if (flags.clearanceSafe === false || flags.validGeometry === false) {
    const pivot = pivotOf('bellCrank');
    if (pivot) markers.push(pivot);
  }
  if (flags.atMechanicalLimit === true) {
    const stop = pivotOf('endStop');
    if (stop) markers.push(stop);
  }

  const box = DEFAULT_VIEW_BOX;
  // Without a valid geometry only the fixed parts can be drawn: the drawing says why, next to the sliders.
  const problem = geometryProblem(answer);
  return (
    <div className="relative space-y-2">
      <svg
        viewBox={box.join(' ')}
        className="mx-auto w-full rounded-lg bg-gradient-to-b from-primary/5 to-transparent"
        role="img"
        aria-label={`Side view of the ${pedal} mechanism`}
        data-testid="mechanism"
      >
        {parts.map(({ part, transform }) => (
          <g key={part} data-part={part}>
            {art(part, transform)}
          </g>
        ))}
        {markers.map((marker) => (
          <CollisionMarker key={`${marker.x},${marker.y}`} x={marker.x} y={marker.y} />
        ))}
      </svg>
      {problem && (
        <p
          data-testid="mechanism-invalid"
          role="status"
          className="absolute inset-x-8 top-1/4 rounded-lg border border-destructive/40 bg-background/90 p-4 text-center text-sm text-destructive"
        >
          {problem}
        </p>
      )}
      {pedal === 'clutch' && (
        <label className="flex items-center justify-end gap-2 text-xs text-muted-foreground">
          <Switch
            checked={seeThrough}
            onCheckedChange={(on) => {
              writeSwitch(SEE_THROUGH_KEY, on);
              setSeeThrough(on);
            }}
            data-testid="see-through"
          />
          Transparent
        </label>
      )}
    </div>
  );
}
