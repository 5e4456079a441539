// What the three pedals share: the pedal arm on its pivot, the four-bar of arm, tie-rod and bell-crank, the
// numerical derivative that turns a length into a lever (virtual work), and root finding along the travel.
import { RAD, circlesMeet, polar, sineBetween, sub } from './geometry.mjs';

export const PIVOT = [0, 0];
export const GRAVITY = 9.80665;

// The arm's direction at a travel: pressing turns the arm clockwise (toward the front) from its rest angle.
export const armAngle = (restDeg, travelDeg) => restDeg - travelDeg;

// The tie-rod eye A on the arm and the bell-crank pin J, or null when the rod cannot reach. `side` keeps J on
// the same side of the line A→B as in the design (the elbow does not flip).
export function closeFourBar({ armDeg, eyeMm, rod, crankPivot, crankMm, side }) {
  const eye = polar(PIVOT, eyeMm, armDeg);
  const pin = circlesMeet(eye, rod, crankPivot, crankMm, side);
  return pin ? { eye, pin } : null;
}

// Sines of the transmission angles of a four-bar: between the arm and the rod at the eye, and between the rod
// and the bell-crank at the pin. Near 0 the linkage is at a dead centre.
export function transmission(armDeg, { eye, pin }, crankPivot) {
  const rod = sub(pin, eye);
  return Math.min(sineBetween(polar([0, 0], 1, armDeg), rod), sineBetween(rod, sub(pin, crankPivot)));
}

const STEP_DEG = 1e-3;

// d f / d(travel in radians) by central difference; `f` answers null where the linkage does not close.
export function perRadian(f, travelDeg) {
  const ahead = f(travelDeg + STEP_DEG);
  const behind = f(travelDeg - STEP_DEG);
  if (ahead === null || behind === null) return null;
  return (ahead - behind) / (2 * STEP_DEG * RAD);
}

// The travel in [from, to] at which an increasing `f` reaches `target` (bisection), or null when it does not
// within the range.
export function travelWhere(f, target, from, to) {
  let low = from;
  let high = to;
  let fHigh = f(high);
  if (fHigh === null || fHigh < target) return null;
  let fLow = f(low);
  if (fLow === null) return null;
  if (fLow >= target) return low;
  fHigh -= target;
  fLow -= target;
  // Illinois false position: as sure as bisection, but a handful of steps on these smooth curves.
  let side = 0;
  for (let i = 0; i < 60 && high - low > 1e-9; i += 1) {
    const guess = high - (fHigh * (high - low)) / (fHigh - fLow);
    const middle = guess > low && guess < high ? guess : (low + high) / 2;
    const value = f(middle);
    if (value === null) return null;
    const residual = value - target;
    if (Math.abs(residual) < 1e-9) return middle;
    if (residual > 0) {
      high = middle;
      fHigh = residual;
      if (side === 1) fLow /= 2;
      side = 1;
    } else {
      low = middle;
      fLow = residual;
      if (side === -1) fHigh /= 2;
      side = -1;
    }
  }
  return high;
}

// The last travel up to `to` for which `ok(travel)` still holds, scanning from 0 in steps and refining the
// first failure; `to` itself when nothing fails.
export function lastTravelWhere(ok, to, stepDeg = 1) {
  let good = 0;
  for (let travel = stepDeg; travel < to + stepDeg; travel += stepDeg) {
    const probe = Math.min(travel, to);
    if (!ok(probe)) {
      let low = good;
      let high = probe;
      for (let i = 0; i < 24; i += 1) {
        const middle = (low + high) / 2;
        if (ok(middle)) low = middle;
        else high = middle;
      }
      return low;
    }
    good = probe;
  }
  return to;
}
