// The clutch: the arm turns a rocker through the tie-rod. On the rocker's second arm sits the over-centre
// spring, whose other end rests in an adjustable anchor on the base: as the rocker turns, the spring's line
// swings toward the rocker's pivot, so its push first grows and then loses its lever, which gives the force
// peak of a real clutch's bite point and the drop after it. A return spring on the arm keeps the pedal coming
// back up.
//
// Geometry (pedal frame, mm; see geometry.mjs):
//   arm pivot (0, 0); arm at rest 68°; tie-rod eye 80 mm up the arm
//   rocker pivot B (120, 30); tie-rod pin J 40 mm from B; over-centre spring eye S 28 mm ("road") or 36 mm
//   ("race") from B, 100° clockwise of J
//   spring anchor: 90 mm from B, 50° clockwise of S at rest (laid out for the 82 mm tie-rod), moved square to
//   that line by `adj` - 10 mm (more `adj` brings the bite point up)
//   return spring: from the arm, 40 mm up, to a stop 50 mm ahead of it at rest; 3 N/mm, 25 N at rest
// Springs: red 40 N/mm, blue 24 N/mm; both go solid after 32 mm and are safe up to 85 % of that.
import { ARM_REST_DEG, FACE_SLIDERS, armDrawing, armRender, baseRender, endStopSlider } from './arm.mjs';
import { angleOf, distance, drawingTransform, polar, segmentDistance, sub } from './geometry.mjs';
import { springEnergyJ, springForce } from './elements.mjs';
import {
  GRAVITY, PIVOT, armAngle, closeFourBar, lastTravelWhere, perRadian, transmission,
} from './linkage.mjs';

export const name = 'clutch';

const ROD_EYE_MM = 80;
const ROCKER_PIVOT = [120, 30];
const ROCKER_PIN_MM = 40;
const SPRING_EYE_DEG = 100;
const ELBOW_SIDE = 1;
const DESIGN_ROD_MM = 82;
const ANCHOR_MM = 90;
const ANCHOR_LEAD_DEG = 50;
const ADJ_MIDDLE_MM = 10;
const PROFILES = { road: { eyeMm: 28 }, race: { eyeMm: 36 } };
const SPRINGS = {
  red: { colour: 'red', rate: 40, solidMm: 32 },
  blue: { colour: 'blue', rate: 24, solidMm: 32 },
};
const RETURN_SPRING = { rate: 3, solidMm: 30, restN: 25, armMm: 40, leadMm: 50, artworkMm: 60 };
const SAFE_SHARE = 0.85;
const SPRING_ARTWORK_MM = 80;

const MIN_TRANSMISSION_SINE = Math.sin(20 * Math.PI / 180);
const MIN_TRAVEL_DEG = 8;
const MIN_RETURN_N = 0.5 * GRAVITY;
const HUB_RADIUS_MM = 10;
const ROD_RADIUS_MM = 5;
const SAFE_CLEARANCE_MM = 0.5;
const LINKAGE_SCAN_DEG = 35;
const BITE_STEP_DEG = 1;
const ROD_STEP_MM = 2;
const ROD_STEPS_TRIED = 8;

export const describe = {
  defaults: {
    adj: 10, rod: 82, preload: 40, endStop: 22, faceHeight: 200, faceTilt: 0, overallTilt: 0, spring: 'red',
    profile: 'road',
  },
  sliders: {
    adj: {
      label: 'Bite adjuster', hint: 'Moves the spring\'s anchor: more brings the bite point up.', min: 0, max: 20,
      step: 0.5, unit: 'mm',
    },
    rod: {
      label: 'Tie-rod length', hint: 'Longer turns the rocker further at rest and moves the bite point up.',
      min: 60, max: 110, step: 0.5, unit: 'mm',
    },
    preload: {
      label: 'Spring preload', hint: 'How hard the over-centre spring presses at rest: a heavier clutch.', min: 0,
      max: 250, step: 1, unit: 'N', warnBelow: 20,
    },
    endStop: endStopSlider(14, 28),
    ...FACE_SLIDERS,
  },
  options: {
    spring: {
      label: 'Over-centre spring', hint: 'Red makes a heavier bite than blue.',
      values: [{ value: 'red', label: 'Red (heavy)' }, { value: 'blue', label: 'Blue (light)' }],
    },
    profile: {
      label: 'Bite profile', hint: 'Which rocker hole holds the spring: the outer one makes a heavier, sharper bite.',
      values: [{ value: 'road', label: 'Road (inner hole)' }, { value: 'race', label: 'Race (outer hole)' }],
    },
  },
  presets: [
    { id: 'road', label: 'Road car' },
    { id: 'race', label: 'Race car', config: { profile: 'race', preload: 60, adj: 14, endStop: 18 } },
    { id: 'light', label: 'Light', config: { spring: 'blue', preload: 30 } },
  ],
  tuneActions: [{ id: 'biteUp', label: 'Bite point up' }, { id: 'biteDown', label: 'Bite point down' }],
  tuneHint: 'Each press moves the bite point (the force peak) about 1° up or down the travel: first with the '
    + 'bite adjuster; when it runs out, with the tie-rod, and the adjuster goes back to the middle.',
  tunePhases: ['adjuster', 'tieRod'],
  chart: { xMaxDeg: 30, yTicksKgf: [0, 5, 10, 15, 20, 25, 30] },
  drawing: {
    viewBox: [-120, -300, 420, 360],
    parts: {
      ...armDrawing({
        base: 'rocker pivot at (120, -30)',
        arm: 'tie-rod eye at (80, 0), return spring eye at (40, 0); ',
      }),
      adjuster: 'origin at the spring\'s anchor, +x along the adjuster\'s slot (toward more `adj`)',
      tieRod: 'origin at the arm\'s eye, +x to the rocker pin; artwork 100 mm long, stretched to the rod\'s length',
      bellCrank: 'the rocker: origin at its pivot, +x to the tie-rod pin at (40, 0); spring eyes at (-4.862, 27.575) (road) and (-6.251, 35.453) (race)',
      spring: 'the over-centre spring: origin at its anchor, +x toward the rocker; artwork 80 mm long, stretched to its length',
      returnSpring: 'origin at its stop on the base, +x toward the arm; artwork 60 mm long, stretched to its length',
    },
  },
};

function poseOf(config, travelDeg) {
  const armDeg = armAngle(ARM_REST_DEG, travelDeg);
  const bar = closeFourBar({
    armDeg, eyeMm: ROD_EYE_MM, rod: config.rod, crankPivot: ROCKER_PIVOT, crankMm: ROCKER_PIN_MM, side: ELBOW_SIDE,
  });
  if (!bar) return null;
  const rockerDeg = angleOf(sub(bar.pin, ROCKER_PIVOT));
  return {
    armDeg, rodEye: bar.eye, pin: bar.pin, rockerDeg,
    springEye: polar(ROCKER_PIVOT, PROFILES[config.profile].eyeMm, rockerDeg - SPRING_EYE_DEG),
    returnEye: polar(PIVOT, RETURN_SPRING.armMm, armDeg),
  };
}

// The anchor is laid out for the design tie-rod, so that the rod and the adjuster both move the bite point.
const DESIGN_POSE = poseOf({ rod: DESIGN_ROD_MM, profile: 'road' }, 0);
const ANCHOR_DEG = DESIGN_POSE.rockerDeg - SPRING_EYE_DEG - ANCHOR_LEAD_DEG;
const SLOT_DEG = ANCHOR_DEG + 90;
const anchorOf = (config) => polar(polar(ROCKER_PIVOT, ANCHOR_MM, ANCHOR_DEG), config.adj - ADJ_MIDDLE_MM, SLOT_DEG);
const RETURN_STOP = polar(DESIGN_POSE.returnEye, RETURN_SPRING.leadMm, ARM_REST_DEG - 90);

export function restProblem(config) {
  const rest = poseOf(config, 0);
  if (!rest) {
    return `The tie-rod (${config.rod.toFixed(1)} mm) can't reach the rocker: change its length.`;
  }
  if (transmission(rest.armDeg, { eye: rest.rodEye, pin: rest.pin }, ROCKER_PIVOT) < MIN_TRANSMISSION_SINE) {
    return 'At rest the tie-rod and the rocker stand almost in line (a dead centre): change the tie-rod length.';
  }
  return null;
}

export function normalize(config) {
  return { config, note: null };
}

export function build(config) {
  const anchor = anchorOf(config);
  const staticRender = { ...baseRender(config), adjuster: drawingTransform(anchor, SLOT_DEG, config.overallTilt) };
  const reason = restProblem(config);
  if (reason) return { valid: false, reason, config, staticRender, footRadiusMm: config.faceHeight };

  const spring = SPRINGS[config.spring];
  const restPose = poseOf(config, 0);
  const springRestLength = distance(restPose.springEye, anchor);
  const springRestCompression = config.preload / spring.rate;
  const returnRestLength = distance(restPose.returnEye, RETURN_STOP);
  const returnRestCompression = RETURN_SPRING.restN / RETURN_SPRING.rate;

  const compressions = (pose) => ({
    main: springRestCompression + springRestLength - distance(pose.springEye, anchor),
    back: returnRestCompression + returnRestLength - distance(pose.returnEye, RETURN_STOP),
  });
  const mainAt = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    return pose ? compressions(pose).main : null;
  };
  const backAt = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    return pose ? compressions(pose).back : null;
  };
  const health = (pose) => {
    const rodGap = segmentDistance(ROCKER_PIVOT, pose.rodEye, pose.pin) - HUB_RADIUS_MM - ROD_RADIUS_MM;
    const springGap = segmentDistance(pose.pin, anchor, pose.springEye) - ROD_RADIUS_MM * 2;
    return {
      transmissionSine: transmission(pose.armDeg, { eye: pose.rodEye, pin: pose.pin }, ROCKER_PIVOT),
      clearanceMm: Math.min(rodGap, springGap),
    };
  };

  const forcesAt = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    const c = compressions(pose);
    const mainN = springForce(spring, c.main);
    const backN = springForce(RETURN_SPRING, c.back);
    const momentNmm = mainN * perRadian(mainAt, travelDeg) + backN * perRadian(backAt, travelDeg);
    return { pose, c, mainN, backN, footN: momentNmm / config.faceHeight };
  };

  const linkageOk = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    return pose !== null && perRadian(mainAt, travelDeg) !== null && health(pose).transmissionSine >= MIN_TRANSMISSION_SINE / 2;
  };
  const linkageEnd = lastTravelWhere(linkageOk, LINKAGE_SCAN_DEG);
  const limitDeg = Math.min(config.endStop, linkageEnd);
  const limitKind = linkageEnd < config.endStop ? 'linkage' : 'endStop';
  if (limitDeg < MIN_TRAVEL_DEG) {
    return {
      valid: false, config, staticRender, footRadiusMm: config.faceHeight,
      reason: `The linkage stops the pedal after ${limitDeg.toFixed(1)}°: change the tie-rod length.`,
    };
  }
  if (!(perRadian(mainAt, 0) > 0)) {
    return {
      valid: false, config, staticRender, footRadiusMm: config.faceHeight,
      reason: 'At rest the over-centre spring is already past its centre: shorten the tie-rod or lower the bite '
        + 'adjuster.',
    };
  }
  // A clutch whose springs stop pushing it back would stay down; a spring that comes off its seat rattles.
  for (let travel = 0; travel <= limitDeg; travel += 0.25) {
    const { footN, c } = forcesAt(travel);
    if (c.main <= 0) {
      return {
        valid: false, config, staticRender, footRadiusMm: config.faceHeight,
        reason: `From ${travel.toFixed(1)}° the over-centre spring comes off its seat: shorten the tie-rod or raise `
          + 'its preload.',
      };
    }
    if (footN < MIN_RETURN_N) {
      return {
        valid: false, config, staticRender, footRadiusMm: config.faceHeight,
        reason: `From ${travel.toFixed(1)}° the springs no longer push the pedal back up: lower the bite adjuster `
          + 'or shorten the tie-rod.',
      };
    }
  }

  const frameAt = (travelDeg, { render = true } = {}) => {
    const { pose, c, mainN, footN, backN } = forcesAt(travelDeg);
    const h = health(pose);
    return {
      travelDeg,
      footN,
      springForceN: mainN,
      compressionMm: c.main,
      clearanceMm: h.clearanceMm,
      storedJ: springEnergyJ(spring, c.main) - springEnergyJ(spring, springRestCompression)
        + springEnergyJ(RETURN_SPRING, c.back) - springEnergyJ(RETURN_SPRING, returnRestCompression),
      returnSpringN: backN,
      flags: {
        validGeometry: h.transmissionSine >= MIN_TRANSMISSION_SINE,
        clearanceSafe: h.clearanceMm >= SAFE_CLEARANCE_MM,
        atMechanicalLimit: travelDeg >= limitDeg - 1e-6 && limitKind === 'endStop',
        springSafe: c.main <= SAFE_SHARE * spring.solidMm,
        loadCellSafe: true,
        springOverload: c.main >= spring.solidMm,
      },
      render: render ? renderAt(config, pose, anchor) : null,
    };
  };

  return {
    valid: true,
    config,
    staticRender,
    footRadiusMm: config.faceHeight,
    limitDeg,
    limitKind,
    travelReachDeg: linkageEnd,
    rest: { footN: forcesAt(0).footN },
    eventTravels: [],
    frameAt,
    loadAt: (travelDeg) => ({ footN: forcesAt(travelDeg).footN }),
    peakDeg: () => peakOf(forcesAt, limitDeg).travelDeg,
    summary(frames) {
      const peak = peakOf(forcesAt, limitDeg);
      return {
        peak: { footKgf: peak.footN / GRAVITY, travelDeg: peak.travelDeg },
        tieRodCollision: frames.some((frame) => !frame.flags.clearanceSafe),
        restFootKgf: frames[0].footN / GRAVITY,
      };
    },
  };
}

// The highest foot force over the travel (the bite point), refined between the sweep's samples.
function peakOf(forcesAt, limitDeg) {
  let best = { travelDeg: 0, footN: forcesAt(0).footN };
  const step = 0.25;
  for (let travel = step; travel < limitDeg + step; travel += step) {
    const t = Math.min(travel, limitDeg);
    const footN = forcesAt(t).footN;
    if (footN > best.footN) best = { travelDeg: t, footN };
  }
  let low = Math.max(0, best.travelDeg - step);
  let high = Math.min(limitDeg, best.travelDeg + step);
  for (let i = 0; i < 40; i += 1) {
    const a = low + (high - low) / 3;
    const b = high - (high - low) / 3;
    if (forcesAt(a).footN < forcesAt(b).footN) low = a;
    else high = b;
  }
  const travelDeg = (low + high) / 2;
  const footN = forcesAt(travelDeg).footN;
  return footN > best.footN ? { travelDeg, footN } : best;
}

function renderAt(config, pose, anchor) {
  const tilt = config.overallTilt;
  return {
    ...armRender(config, pose.armDeg),
    tieRod: drawingTransform(pose.rodEye, angleOf(sub(pose.pin, pose.rodEye)), tilt, config.rod / 100),
    bellCrank: drawingTransform(ROCKER_PIVOT, pose.rockerDeg, tilt),
    spring: drawingTransform(anchor, angleOf(sub(pose.springEye, anchor)), tilt,
      distance(anchor, pose.springEye) / SPRING_ARTWORK_MM),
    returnSpring: drawingTransform(RETURN_STOP, angleOf(sub(pose.returnEye, RETURN_STOP)), tilt,
      distance(RETURN_STOP, pose.returnEye) / RETURN_SPRING.artworkMm),
  };
}

// Moves the bite point (the force peak) one step: `up` to less travel. The phase says what carries the move:
// "adjuster" (the anchor's slot) or "tieRod" (a new rod length, with the adjuster back in the middle).
export function tuneBite(config, { up, phase, buildModel }) {
  const peakAt = (candidate) => {
    const model = buildModel(candidate);
    return model.valid ? model.peakDeg() : null;
  };
  const before = peakAt(config);
  if (before === null) {
    return { config, changed: false, nextPhase: phase ?? 'adjuster', message: 'The bite point can\'t be tuned while the geometry isn\'t valid.' };
  }
  const target = before + (up ? -BITE_STEP_DEG : BITE_STEP_DEG);
  const adjRange = describe.sliders.adj;
  const rodRange = describe.sliders.rod;
  const direction = up ? -1 : 1;
  // The adjuster for the target within its slot (the peak moves steadily with it), or null.
  const adjFor = (candidate) => {
    const at = (adj) => peakAt({ ...candidate, adj });
    const lowPeak = at(adjRange.min);
    const highPeak = at(adjRange.max);
    if (lowPeak === null || highPeak === null) return null;
    if (target < Math.min(lowPeak, highPeak) || target > Math.max(lowPeak, highPeak)) return null;
    const rising = highPeak > lowPeak;
    let low = adjRange.min;
    let high = adjRange.max;
    for (let i = 0; i < 12; i += 1) {
      const middle = (low + high) / 2;
      const peak = at(middle);
      if (peak !== null && (peak < target) === rising) low = middle;
      else high = middle;
    }
    return Math.round(((low + high) / 2) * 10) / 10;
  };
  const describeMove = (after) => `Bite point ${before.toFixed(1)}° → ${peakAt(after).toFixed(1)}°`;

  if ((phase ?? 'adjuster') === 'adjuster') {
    const adj = adjFor(config);
    if (adj !== null) {
      const after = { ...config, adj };
      const room = adj > config.adj ? adjRange.max - adj : adj - adjRange.min;
      return {
        config: after, changed: adj !== config.adj,
        nextPhase: room >= 2 ? 'adjuster' : 'tieRod',
        message: `${describeMove(after)} (bite adjuster ${config.adj.toFixed(1)} → ${adj.toFixed(1)} mm).`,
      };
    }
  }
  // A new tie-rod length with the adjuster in its middle lands nearest the target; the adjuster then makes up
  // the rest (a longer rod moves the bite point up).
  let best = null;
  for (let steps = 1; steps <= ROD_STEPS_TRIED; steps += 1) {
    const rod = Math.round((config.rod - direction * steps * ROD_STEP_MM) * 2) / 2;
    if (rod < rodRange.min || rod > rodRange.max) break;
    const peak = peakAt({ ...config, rod, adj: ADJ_MIDDLE_MM });
    if (peak !== null && (best === null || Math.abs(peak - target) < Math.abs(best.peak - target))) best = { rod, peak };
  }
  if (best !== null && Math.sign(best.peak - before) === direction) {
    const adj = adjFor({ ...config, rod: best.rod }) ?? ADJ_MIDDLE_MM;
    const after = { ...config, rod: best.rod, adj };
    return {
      config: after, changed: true, nextPhase: 'adjuster',
      message: `${describeMove(after)}: tie-rod ${config.rod.toFixed(1)} → ${best.rod.toFixed(1)} mm, bite adjuster at ${adj.toFixed(1)} mm.`,
    };
  }
  return {
    config, changed: false, nextPhase: phase ?? 'adjuster',
    message: `The bite point can't move further ${up ? 'up' : 'down'} with this spring and profile.`,
  };
}
