// Plane geometry of the side view: points are [x, y] in millimetres in the pedal's own frame (origin at the
// pedal arm's pivot, x along the base plate toward the front of the car, y up from it), angles in degrees
// counter-clockwise from +x. `drawingTransform` turns a part's place in that frame into the SVG matrix of the
// drawing frame (same origin, y down, the whole pedal turned by its overall tilt).

export const RAD = Math.PI / 180;

export const add = (a, b) => [a[0] + b[0], a[1] + b[1]];
export const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
export const scale = (a, k) => [a[0] * k, a[1] * k];
export const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
export const cross = (a, b) => a[0] * b[1] - a[1] * b[0];
export const length = (a) => Math.sqrt(a[0] * a[0] + a[1] * a[1]);
export const distance = (a, b) => {
  const dx = a[0] - b[0];
  const dy = a[1] - b[1];
  return Math.sqrt(dx * dx + dy * dy);
};
export const unit = (angleDeg) => [Math.cos(angleDeg * RAD), Math.sin(angleDeg * RAD)];
export const angleOf = (a) => Math.atan2(a[1], a[0]) / RAD;
export const polar = (origin, radius, angleDeg) => add(origin, scale(unit(angleDeg), radius));

// The point at `rFromA` from A and `rFromB` from B on the side of the line A→B that `side` (+1 left, -1 right)
// names, or null when the two circles do not meet.
export function circlesMeet(a, rFromA, b, rFromB, side) {
  const ab = sub(b, a);
  const d = length(ab);
  if (d === 0 || d > rFromA + rFromB || d < Math.abs(rFromA - rFromB)) return null;
  const along = (rFromA * rFromA - rFromB * rFromB + d * d) / (2 * d);
  const across = Math.sqrt(Math.max(0, rFromA * rFromA - along * along));
  const ux = ab[0] / d;
  const uy = ab[1] / d;
  return [a[0] + ux * along - side * uy * across, a[1] + uy * along + side * ux * across];
}

// Distance from point P to the segment A–B.
export function segmentDistance(p, a, b) {
  const ab = sub(b, a);
  const t = Math.min(1, Math.max(0, dot(sub(p, a), ab) / dot(ab, ab)));
  return distance(p, add(a, scale(ab, t)));
}

// Sine of the angle between two directions (1 when square, 0 when in line).
export const sineBetween = (a, b) => Math.abs(cross(a, b)) / (length(a) * length(b));

const round = (value, digits) => {
  const factor = 10 ** digits;
  const rounded = Math.round(value * factor) / factor;
  return rounded === 0 ? 0 : rounded;
};

// The SVG matrix [a, b, c, d, e, f] that places a part's artwork: its local origin at `origin`, its local +x
// along `angleDeg` (both in the pedal frame), stretched along +x by `stretch`. Local +y is the side to the
// right of +x as seen in the drawing. `tiltDeg` turns the whole pedal (positive raises its front).
export function drawingTransform(origin, angleDeg, tiltDeg, stretch = 1) {
  const t = tiltDeg * RAD;
  const x = origin[0] * Math.cos(t) - origin[1] * Math.sin(t);
  const y = origin[0] * Math.sin(t) + origin[1] * Math.cos(t);
  const beta = -(angleDeg + tiltDeg) * RAD;
  const cos = Math.cos(beta);
  const sin = Math.sin(beta);
  return [
    round(stretch * cos, 5), round(stretch * sin, 5), round(-sin, 5), round(cos, 5), round(x, 3), round(-y, 3),
  ];
}

// A point of the pedal frame in the drawing frame.
export function drawingPoint(point, tiltDeg) {
  const t = tiltDeg * RAD;
  const x = point[0] * Math.cos(t) - point[1] * Math.sin(t);
  const y = point[0] * Math.sin(t) + point[1] * Math.cos(t);
  return [round(x, 3), round(-y, 3)];
}

export { round };
