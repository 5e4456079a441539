import type { ReactNode } from 'react';

import type { Matrix } from '../../lib/mechanism/drawing';
import { unstretched } from '../../lib/mechanism/drawing';

// The pedal's parts as side-view artwork, each in its own frame (millimetres; see the server's description of
// the frames). Metal is grey, rubber near black, the springs in their own colours.
export const METAL = 'fill-zinc-300 stroke-zinc-600 dark:fill-zinc-600 dark:stroke-zinc-300';
const METAL_DARK = 'fill-zinc-400 stroke-zinc-700 dark:fill-zinc-500 dark:stroke-zinc-200';
const RUBBER = 'fill-zinc-800 stroke-zinc-900 dark:fill-zinc-900 dark:stroke-zinc-400';
const PIN = 'fill-zinc-100 stroke-zinc-700 dark:fill-zinc-800 dark:stroke-zinc-200';
export const SPRING_CLASS = { red: 'stroke-red-600 dark:stroke-red-400', blue: 'stroke-blue-600 dark:stroke-blue-400' };

const matrixText = (m: Matrix) => `matrix(${m.join(' ')})`;

export const Pin = ({ x, y, r = 3.2 }: { x: number; y: number; r?: number }) => (
  <circle cx={x} cy={y} r={r} strokeWidth={1} className={PIN} />
);

// A hub on a pivot: a boss with its pin.
export const Hub = ({ x, y, r = 9 }: { x: number; y: number; r?: number }) => (
  <g>
    <circle cx={x} cy={y} r={r} strokeWidth={1.2} className={METAL_DARK} />
    <Pin x={x} y={y} />
  </g>
);

// A bracket from the base plate (top at y 30) up to a pin.
export const Tower = ({ x, y, width = 26 }: { x: number; y: number; width?: number }) => (
  <g>
    <path
      d={`M ${x - width / 2} 30 L ${x - 7} ${y} A 7 7 0 0 1 ${x + 7} ${y} L ${x + width / 2} 30 Z`}
      strokeWidth={1.2}
      strokeLinejoin="round"
      className={METAL_DARK}
    />
    <Pin x={x} y={y} />
  </g>
);

// A plain post from the base plate up to a point (the end-stop's bumper sits on it).
export const Post = ({ x, y }: { x: number; y: number }) => (
  <path d={`M ${x - 9} 30 L ${x - 4.5} ${y} L ${x + 4.5} ${y} L ${x + 9} 30 Z`} strokeWidth={1.2} strokeLinejoin="round" className={METAL_DARK} />
);

export function BasePlate({ children, faded }: { children?: ReactNode; faded?: boolean }) {
  return (
    <g opacity={faded ? 0.3 : 1} data-part-art="base">
      <rect x={-75} y={30} width={330} height={12} rx={3} strokeWidth={1.2} className={METAL} />
      {[-55, 40, 150, 235].map((x) => (
        <circle key={x} cx={x} cy={36} r={2.2} className="fill-zinc-500 dark:fill-zinc-400" />
      ))}
      <path d="M -26 30 L -11 0 A 11 11 0 0 1 11 0 L 26 30 Z" strokeWidth={1.2} strokeLinejoin="round" className={METAL_DARK} />
      {children}
    </g>
  );
}

// The arm: a tapered bar from its pivot to the top, front (+y) edge straight, with its holes.
export function Arm({ holes }: { holes: number[] }) {
  return (
    <g data-part-art="arm">
      <path d="M 0 -13 L 270 -8 A 8 8 0 0 1 270 8 L 0 11 A 12 12 0 0 1 0 -13 Z" strokeWidth={1.4} strokeLinejoin="round" className={METAL} />
      <path d="M 30 -4 L 230 -2" strokeWidth={1} className="stroke-zinc-400 dark:stroke-zinc-500" fill="none" />
      {holes.map((x) => (
        <Pin key={x} x={x} y={0} r={3.6} />
      ))}
      <Hub x={0} y={0} r={10} />
    </g>
  );
}

// The face: a rubber-topped plate on the driver's side (-y) of the arm, on a short bracket.
export function Face() {
  return (
    <g data-part-art="face">
      <rect x={-10} y={-16} width={20} height={10} strokeWidth={1} className={METAL_DARK} />
      <rect x={-48} y={-26} width={96} height={11} rx={4} strokeWidth={1.2} className={RUBBER} />
      {[-36, -24, -12, 0, 12, 24, 36].map((x) => (
        <line key={x} x1={x} x2={x} y1={-26} y2={-22} strokeWidth={1.5} className="stroke-zinc-500" />
      ))}
    </g>
  );
}

export function EndStop() {
  return (
    <g data-part-art="endStop">
      <rect x={-9} y={11} width={18} height={10} rx={3} strokeWidth={1} className={RUBBER} />
      <rect x={-5} y={21} width={10} height={12} strokeWidth={1} className={METAL_DARK} />
    </g>
  );
}

// A coil spring along +x, `length` millimetres of artwork, radius `radius`: its coils close up as it is stretched shorter.
export function Coil({ length, radius, coils, colour }: { length: number; radius: number; coils: number; colour: 'red' | 'blue' }) {
  const pitch = length / coils;
  let front = `M 0 ${-radius}`;
  let back = '';
  for (let i = 0; i < coils; i++) {
    const x = i * pitch;
    front += ` L ${x + pitch / 2} ${radius} M ${x + pitch} ${-radius}`;
    back += ` M ${x + pitch / 2} ${radius} L ${x + pitch} ${-radius}`;
  }
  return (
    <g fill="none" strokeLinecap="round" className={SPRING_CLASS[colour]}>
      <path d={back} strokeWidth={2.2} opacity={0.45} vectorEffect="non-scaling-stroke" />
      <path d={front} strokeWidth={3.2} vectorEffect="non-scaling-stroke" />
    </g>
  );
}

// A part stretched along +x: the body (drawn in the stretched frame) and fittings at both ends that keep their shape.
export function Stretched({
  matrix,
  length,
  body,
  start,
  end,
}: {
  matrix: Matrix;
  length: number;
  body: ReactNode;
  start?: ReactNode;
  end?: ReactNode;
}) {
  const { matrix: plain, stretch } = unstretched(matrix);
  return (
    <g>
      <g transform={matrixText(matrix)}>{body}</g>
      <g transform={matrixText(plain)}>
        {start}
        {end && <g transform={`translate(${length * stretch} 0)`}>{end}</g>}
      </g>
    </g>
  );
}

// A rod with threads at both ends, into rod-end eyes.
export function TieRodBody() {
  const threads = (from: number) =>
    Array.from({ length: 8 }, (_, i) => from + i * 2.4).map((x) => (
      <line key={x} x1={x} x2={x + 1.2} y1={-3.6} y2={3.6} strokeWidth={0.8} className="stroke-zinc-600 dark:stroke-zinc-300" />
    ));
  return (
    <g>
      <rect x={6} y={-3.6} width={88} height={7.2} rx={1.5} strokeWidth={1} className={METAL} />
      {threads(9)}
      {threads(72)}
    </g>
  );
}

export const RodEnd = () => (
  <g>
    <circle r={6.5} strokeWidth={1.2} className={METAL_DARK} />
    <Pin x={0} y={0} r={3} />
  </g>
);

export function BellCrank({ pinMm }: { pinMm: number }) {
  return (
    <g data-part-art="bellCrank">
      <path d="M -10 -9 L 64 -9 A 9 9 0 0 1 64 9 L 44 26 A 10 10 0 0 1 30 26 L -10 9 A 9 9 0 0 1 -10 -9 Z" strokeWidth={1.4} strokeLinejoin="round" className={METAL} />
      <rect x={28} y={-3.4} width={34} height={6.8} rx={3.4} className="fill-zinc-500 dark:fill-zinc-800" />
      <Pin x={35.64} y={18.16} r={3.4} />
      <Pin x={pinMm} y={0} r={3.2} />
      <Hub x={0} y={0} r={10} />
    </g>
  );
}

export function Rocker({ eye }: { eye: [number, number] }) {
  return (
    <g data-part-art="bellCrank">
      <path
        d={`M -10 -9 L 44 -8 A 8 8 0 0 1 44 8 L ${eye[0] + 8} ${eye[1]} A 8 8 0 0 1 ${eye[0] - 8} ${eye[1]} L -11 6 A 9 9 0 0 1 -10 -9 Z`}
        strokeWidth={1.4}
        strokeLinejoin="round"
        className={METAL}
      />
      <Pin x={40} y={0} />
      <Pin x={eye[0]} y={eye[1]} />
      <Hub x={0} y={0} r={10} />
    </g>
  );
}

// The brake's plunger: the rod-end eye, the head, the rod through the springs to its tip.
export function Plunger({ tipMm }: { tipMm: number }) {
  return (
    <g data-part-art="plunger">
      <rect x={0} y={-3.5} width={tipMm} height={7} rx={2} strokeWidth={1} className={METAL} />
      <rect x={6} y={-9} width={6} height={18} rx={1.5} strokeWidth={1} className={METAL_DARK} />
      <RodEnd />
    </g>
  );
}

// The load cell: its pin, the sensor body with its cable, and the cup the springs press into.
export function LoadCell() {
  return (
    <g data-part-art="loadCell">
      <rect x={-8} y={-13} width={19} height={26} rx={3} strokeWidth={1.2} className="fill-emerald-700 stroke-emerald-900 dark:fill-emerald-800 dark:stroke-emerald-300" />
      <path d="M 0 13 q 4 10 14 12" fill="none" strokeWidth={2} className="stroke-zinc-800 dark:stroke-zinc-300" />
      <rect x={11} y={-15} width={4} height={30} rx={1} strokeWidth={1} className={METAL_DARK} />
      <Pin x={0} y={0} />
    </g>
  );
}

export const Pad = () => (
  <rect x={0} y={-7.5} width={15} height={15} rx={2} strokeWidth={1} vectorEffect="non-scaling-stroke" className="fill-amber-700 stroke-amber-900 dark:fill-amber-600 dark:stroke-amber-200" />
);

export const Spacers = () => (
  <g>
    {[0, 2.5, 5, 7.5].map((x) => (
      <rect key={x} x={x} y={-10} width={2.5} height={20} strokeWidth={0.8} vectorEffect="non-scaling-stroke" className={METAL_DARK} />
    ))}
  </g>
);

export const Washer = () => <rect x={-1.5} y={-13} width={3} height={26} rx={1} strokeWidth={1} className={METAL_DARK} />;

export function Adjuster({ throttle }: { throttle: boolean }) {
  if (throttle) {
    return (
      <g data-part-art="adjuster">
        <rect x={-12} y={-4} width={24} height={26} rx={4} strokeWidth={1.2} className={METAL_DARK} />
        <Pin x={0} y={14} r={2.8} />
      </g>
    );
  }
  return (
    <g data-part-art="adjuster">
      <rect x={-16} y={-6} width={36} height={12} rx={6} strokeWidth={1.2} className={METAL_DARK} />
      <rect x={-12} y={-2} width={28} height={4} rx={2} className="fill-zinc-600 dark:fill-zinc-900" />
      <Pin x={0} y={0} />
    </g>
  );
}

// A warning box around an overloaded part, drawn in its own frame.
export const WarningBox = ({ length, radius }: { length: number; radius: number }) => (
  <rect
    x={-2}
    y={-radius - 4}
    width={length + 4}
    height={2 * radius + 8}
    rx={3}
    fill="none"
    strokeWidth={2}
    strokeDasharray="5 3"
    vectorEffect="non-scaling-stroke"
    className="stroke-destructive"
    data-testid="spring-warning"
  />
);

export const CollisionMarker = ({ x, y }: { x: number; y: number }) => (
  <g data-testid="collision-marker" className="stroke-destructive" strokeWidth={2.5} fill="none">
    <circle cx={x} cy={y} r={15} className="fill-destructive/15" />
    <path d={`M ${x - 7} ${y - 7} L ${x + 7} ${y + 7} M ${x + 7} ${y - 7} L ${x - 7} ${y + 7}`} />
  </g>
);
