// The load-cell brake. The arm turns on its pivot; a tie-rod from the arm's eye turns the bell-crank, whose
// second arm drives the spring cartridge against the load cell. In the cartridge the two main springs stand
// one behind the other on the plunger; beside them the pad-gap stage (a polyurethane pad on the plunger's
// tip) touches the load cell's cup after its gap, and travel-limiting spacers on the plunger bottom out after
// the space they leave. Everything the foot pushes ends in the load cell, which is itself a (very stiff)
// spring in the force path. Without the tie-rod the bell-crank is set aside and the cartridge is pinned to
// the arm's direct eye and to the base's direct mount.
//
// Geometry (pedal frame, mm; see geometry.mjs):
//   arm pivot (0, 0); base plate top y = -30; arm at rest 68° from the base, travel turns it toward the front
//   tie-rod eye on the arm 80 mm from the pivot; direct eye 70 mm
//   bell-crank pivot B (120, 30); tie-rod pin J at `BJ` from B; cartridge eye S 40 mm from B, 27° clockwise
//   of J; load cell pin C (206.5, -12.1); direct mount (128.2, 23.6)
//   cartridge: 12 mm from its eye to the spring seat, 11 mm from the load cell pin to the cup; springs 45 mm
//   free; preload collar up to 15 mm; plunger stroke 30 mm to metal
// Springs (rate N/mm, compression to coil bind): red 50 N/mm, 15 mm; blue 20 N/mm, 20 mm; a spring is safe up
//   to 85 % of its coil-bind force and overloaded once it is pressed solid.
// Pad-gap stage: 8 mm of plunger stroke, then F = 60·d + 6·d³ (N, d in mm).
// Spacers: contact after 24 - spacerMm of plunger stroke, then 1500 N/mm (the rings with the cartridge's
//   housing); kit pieces 1, 2, 3, 5 and 8 mm.
// Load cell: 25000 N/mm, rated 600 kgf.
import { ARM_REST_DEG, FACE_SLIDERS, armDrawing, armRender, baseRender, endStopSlider } from './arm.mjs';
import { add, angleOf, distance, drawingTransform, polar, scale, segmentDistance, sineBetween, sub } from './geometry.mjs';
import {
  contactEnergyJ, contactForce, padEnergyJ, padForce, padStiffness, springCompressionAt, springPair, springSolidForce,
} from './elements.mjs';
import { GRAVITY, PIVOT, armAngle, closeFourBar, lastTravelWhere, perRadian, transmission, travelWhere } from './linkage.mjs';

export const name = 'brake';

const ROD_EYE_MM = 80;
const DIRECT_EYE_MM = 70;
const CRANK_PIVOT = [120, 30];
const CRANK_OUTPUT_MM = 40;
const CRANK_ANGLE_DEG = 27;
const LOAD_CELL_PIN = [206.5, -12.1];
const DIRECT_MOUNT = [128.2, 23.6];
const ELBOW_SIDE = 1;

const HEAD_MM = 12;
const CUP_MM = 11;
const COLLAR_MAX_MM = 15;
const BUILD_TOLERANCE_MM = 1;
const STROKE_MAX_MM = 30;

const RED = { colour: 'red', rate: 50, freeMm: 45, solidMm: 15 };
const BLUE = { colour: 'blue', rate: 20, freeMm: 45, solidMm: 20 };
const SAFE_SHARE = 0.85;
const SPRING_PAIRS = { HS: springPair([RED, BLUE]), HH: springPair([RED, RED]), SS: springPair([BLUE, BLUE]) };

const PAD = { gapMm: 8, lengthMm: 15, k1: 60, k3: 6 };
const SPACER = { spaceMm: 24, rate: 1500, kit: [1, 2, 3, 5, 8], nominalMm: 10 };
const LOAD_CELL = { rate: 25000, ratedKgf: 600 };
export const SPACER_RANGE = { min: 0, max: SPACER.spaceMm };

const MIN_TRANSMISSION_SINE = Math.sin(20 * Math.PI / 180);
const MIN_TRAVEL_DEG = 6;
const HUB_RADIUS_MM = 10;
const ROD_RADIUS_MM = 5;
const CARTRIDGE_RADIUS_MM = 16;
const SAFE_CLEARANCE_MM = 0.5;
const LINKAGE_SCAN_DEG = 30;

export const describe = {
  defaults: {
    maxFoot: 120, preload: 60, rod: 82, BJ: 45, endStop: 18, faceHeight: 200, faceTilt: 0, overallTilt: 0,
    springs: 'HS', ptd: true, tieRodFitted: true, spacerMm: 0,
  },
  sliders: {
    maxFoot: {
      label: 'Max foot force', hint: 'The foot force at which the brake reads 100 %.', min: 5, max: 199, step: 1,
      unit: 'kgf',
    },
    preload: {
      label: 'Spring preload', hint: 'How hard the springs press at rest, set with the collar on the plunger.',
      min: 0, max: 300, step: 1, unit: 'N', warnBelow: 20,
    },
    rod: {
      label: 'Tie-rod length', hint: 'Longer turns the bell-crank further forward at rest.', min: 55, max: 115,
      step: 0.5, unit: 'mm',
    },
    BJ: {
      label: 'Bell-crank leverage', hint: 'Where the tie-rod meets the bell-crank: longer is softer.', min: 30,
      max: 60, step: 0.5, unit: 'mm',
    },
    endStop: endStopSlider(10, 24),
    ...FACE_SLIDERS,
  },
  options: {
    springs: {
      label: 'Main springs', hint: 'The two springs on the plunger, one behind the other.',
      values: [{ value: 'HS', label: 'Red + Blue' }, { value: 'HH', label: 'Red + Red' }, { value: 'SS', label: 'Blue + Blue' }],
    },
    ptd: {
      label: 'Pad gap stage', hint: 'A progressive pad that takes over once the springs have closed its gap.',
      values: [{ value: true, label: 'Fitted' }, { value: false, label: 'Removed' }],
    },
    tieRodFitted: {
      label: 'Tie-rod', hint: 'Without it the cartridge is pinned to the arm directly, for a linear feel.',
      values: [{ value: true, label: 'Fitted' }, { value: false, label: 'Removed (direct mount)' }],
    },
  },
  presets: [
    { id: 'standard', label: 'VKT standard' },
    { id: 'firm', label: 'Firm and short', config: { BJ: 36, rod: 80, springs: 'HH', preload: 90, endStop: 16 } },
    { id: 'progressive', label: 'Long and progressive', config: { BJ: 54, rod: 84, springs: 'SS', preload: 40, endStop: 22 } },
    { id: 'direct', label: 'Direct, no tie-rod', config: { tieRodFitted: false, springs: 'HH', preload: 80 } },
  ],
  tuneActions: [{ id: 'firmer', label: 'Firmer' }, { id: 'softer', label: 'Softer' }],
  tuneHint: 'Firmer and Softer move the tie-rod one hole along the bell-crank (2.5 mm of leverage); springs, '
    + 'preload and the pad gap stay as they are.',
  tunePhases: [],
  chart: { xMaxDeg: 25, yTicksKgf: [0, 25, 50, 75, 100, 125, 150, 175, 200] },
  drawing: {
    viewBox: [-120, -300, 420, 360],
    parts: {
      ...armDrawing({
        base: 'bell-crank pivot at (120, -30), load cell pin at (206.5, 12.1), direct mount at (128.2, -23.6)',
        arm: 'tie-rod eye at (80, 0), direct eye at (70, 0); ',
      }),
      tieRod: 'origin at the arm\'s eye, +x to the bell-crank pin; artwork 100 mm long, stretched to the rod\'s length',
      bellCrank: 'origin at its pivot, +x along the slot to the tie-rod pin (at BJ, slot 30 to 60 mm); cartridge eye at (35.64, 18.16)',
      plunger: 'origin at the cartridge eye, +x along the cartridge to the load cell',
      spring1: 'the spring at the plunger\'s seat: origin at its seat, +x toward the load cell; artwork 45 mm long (free), stretched to its length',
      spring2: 'the spring at the load cell\'s cup: origin at the washer between the springs, +x toward the load cell; as spring1',
      padGap: 'origin at the pad\'s back on the plunger\'s tip, +x toward the load cell\'s cup; artwork 15 mm long, stretched as it is pressed',
      spacers: 'origin at the plunger\'s seat, +x toward the load cell; artwork 10 mm long, stretched to the stack\'s length',
      loadCell: 'origin at the load cell\'s pin, +x along the cartridge toward the plunger; the cup is 11 mm along +x',
    },
    springColours: 'spring1 has the colour of the first letter of `springs`, spring2 of the second (H red, S blue)',
  },
};

// The pose of the linkage at a travel: the cartridge's moving eye S and its fixed pin, plus the tie-rod's ends
// and the bell-crank pin; null where the tie-rod cannot reach.
function poseOf(config, travelDeg) {
  const armDeg = armAngle(ARM_REST_DEG, travelDeg);
  if (!config.tieRodFitted) {
    return { armDeg, eye: polar(PIVOT, DIRECT_EYE_MM, armDeg), fixed: DIRECT_MOUNT };
  }
  const bar = closeFourBar({
    armDeg, eyeMm: ROD_EYE_MM, rod: config.rod, crankPivot: CRANK_PIVOT, crankMm: config.BJ, side: ELBOW_SIDE,
  });
  if (!bar) return null;
  const crankDeg = angleOf(sub(bar.pin, CRANK_PIVOT));
  return {
    armDeg, rodEye: bar.eye, pin: bar.pin, crankDeg,
    eye: polar(CRANK_PIVOT, CRANK_OUTPUT_MM, crankDeg - CRANK_ANGLE_DEG), fixed: LOAD_CELL_PIN,
  };
}

const cartridgeLength = (pose) => distance(pose.eye, pose.fixed);

// Linkage health at a pose: transmission (dead centres) and the gaps around the bell-crank's hub.
function linkageHealth(config, pose) {
  const axis = sub(pose.fixed, pose.eye);
  const bodyStart = add(pose.eye, scale(axis, HEAD_MM / distance(pose.eye, pose.fixed)));
  if (!config.tieRodFitted) {
    return { transmissionSine: sineBetween(polar([0, 0], 1, pose.armDeg), axis), clearanceMm: null };
  }
  const rodSine = transmission(pose.armDeg, { eye: pose.rodEye, pin: pose.pin }, CRANK_PIVOT);
  const outputSine = sineBetween(sub(pose.eye, CRANK_PIVOT), axis);
  const rodGap = segmentDistance(CRANK_PIVOT, pose.rodEye, pose.pin) - HUB_RADIUS_MM - ROD_RADIUS_MM;
  const cartridgeGap = segmentDistance(CRANK_PIVOT, bodyStart, pose.fixed) - HUB_RADIUS_MM - CARTRIDGE_RADIUS_MM;
  return { transmissionSine: Math.min(rodSine, outputSine), clearanceMm: Math.min(rodGap, cartridgeGap) };
}

// The range of preload the collar can set with this rest pose (N): nominal, and allowing for build tolerance.
function preloadRange(pair, restLength) {
  const restCompressionNoCollar = pair.springs.reduce((sum, s) => sum + s.freeMm, 0) - (restLength - HEAD_MM - CUP_MM);
  const forceAt = (compression) => (compression <= 0 ? 0 : pair.force(compression));
  return {
    restCompressionNoCollar,
    min: forceAt(restCompressionNoCollar),
    minMeasured: forceAt(restCompressionNoCollar - BUILD_TOLERANCE_MM),
    max: forceAt(restCompressionNoCollar + COLLAR_MAX_MM),
  };
}

// Why this configuration cannot be built, or null. Checks the rest pose only; the travel is checked by the
// solver.
export function restProblem(config) {
  const rest = poseOf(config, 0);
  if (!rest) {
    return `The tie-rod (${config.rod.toFixed(1)} mm) can't reach the bell-crank with a leverage of `
      + `${config.BJ.toFixed(2)} mm: change the tie-rod length or the leverage.`;
  }
  const health = linkageHealth(config, rest);
  if (health.transmissionSine < MIN_TRANSMISSION_SINE) {
    return 'At rest the tie-rod and the bell-crank stand almost in line (a dead centre): change the tie-rod '
      + 'length or the leverage.';
  }
  if (health.clearanceMm !== null && health.clearanceMm < 0) return 'At rest the tie-rod or the cartridge hits the bell-crank\'s hub.';
  const pair = SPRING_PAIRS[config.springs];
  const range = preloadRange(pair, cartridgeLength(rest));
  const solidLength = pair.springs.reduce((sum, s) => sum + s.freeMm - s.solidMm, 0);
  if (cartridgeLength(rest) - HEAD_MM - CUP_MM - solidLength < STROKE_MAX_MM / 3) {
    return 'The cartridge is too short at rest for these springs: lengthen the tie-rod or shorten the leverage.';
  }
  if (range.minMeasured > describe.sliders.preload.max) {
    return `With this leverage and tie-rod the springs are preloaded more than ${describe.sliders.preload.max} N at `
      + 'rest: shorten the tie-rod or lengthen the leverage.';
  }
  if (range.restCompressionNoCollar + COLLAR_MAX_MM <= 0) {
    return 'The cartridge is too long at rest: the collar can\'t reach the springs. Shorten the tie-rod.';
  }
  return null;
}

// The configuration as the pedal can be built: the preload within what the collar can set.
export function normalize(config) {
  if (restProblem(config)) return { config, note: null };
  const rest = poseOf(config, 0);
  const range = preloadRange(SPRING_PAIRS[config.springs], cartridgeLength(rest));
  const { min, max } = describe.sliders.preload;
  const low = Math.max(min, range.minMeasured);
  const high = Math.min(max, Math.max(low, range.max));
  if (config.preload >= low && config.preload <= high) return { config, note: null };
  // To a tenth of a newton, inward, so that the answer's preload is taken as it is when it comes back.
  const inward = config.preload < low ? Math.ceil(low * 10) / 10 : Math.floor(high * 10) / 10;
  const preload = inward >= low && inward <= high ? inward : Math.min(high, Math.max(low, config.preload));
  const why = config.preload < low
    ? `With this leverage, tie-rod and springs the springs are preloaded at least ${preload.toFixed(1)} N`
    : `The collar can preload these springs to ${preload.toFixed(1)} N at most`;
  return { config: { ...config, preload }, note: `${why}: preload set to ${preload.toFixed(1)} N.` };
}

// The solved brake for one configuration (already normalized).
export function build(config) {
  const reason = restProblem(config);
  const staticRender = baseRender(config);
  if (reason) return { valid: false, reason, config, staticRender, footRadiusMm: config.faceHeight };

  const pair = SPRING_PAIRS[config.springs];
  const { springs } = pair;
  const restPose = poseOf(config, 0);
  const restLength = cartridgeLength(restPose);
  const range = preloadRange(pair, restLength);
  const preload = config.preload;
  // What the collar can set, within the slider.
  const settable = {
    min: Math.max(describe.sliders.preload.min, range.minMeasured),
    max: Math.min(describe.sliders.preload.max, Math.max(range.minMeasured, range.max)),
  };
  const restPairCompression = pair.compressionAt(preload);
  // How far the collar sits in (negative: springs within build tolerance of the shortest the pose allows).
  const collarMm = restPairCompression - range.restCompressionNoCollar;
  const spacerContact = config.spacerMm > 0 ? SPACER.spaceMm - config.spacerMm : null;

  // The force in the cartridge for a plunger stroke u (mm beyond rest): springs, pad and spacers side by side.
  const parts = (u, withSpacer = true) => {
    const springsN = pair.force(restPairCompression + u);
    const pad = config.ptd ? padForce(PAD, u - PAD.gapMm) : 0;
    const spacer = withSpacer && spacerContact !== null ? contactForce(SPACER.rate, u - spacerContact) : 0;
    return { pair: springsN, pad, spacer, total: springsN + pad + spacer };
  };
  const stiffness = (u, springsN, withSpacer) => pair.stiffness(springsN)
    + (config.ptd ? padStiffness(PAD, u - PAD.gapMm) : 0)
    + (withSpacer && spacerContact !== null && u > spacerContact ? SPACER.rate : 0);

  // The plunger stroke for a shortening X of the whole cartridge: the load cell takes (F - preload)/rate of
  // it. Safeguarded Newton on u + (F(u) - preload)/k = X, which rises with u.
  const strokeFor = (shortening, withSpacer = true) => {
    if (shortening <= 0) return 0;
    let low = 0;
    let high = shortening;
    let u = Math.min(shortening, shortening * 0.999);
    for (let i = 0; i < 60; i += 1) {
      const p = parts(u, withSpacer);
      const residual = u + (p.total - preload) / LOAD_CELL.rate - shortening;
      if (Math.abs(residual) < 1e-10) break;
      if (residual > 0) high = u;
      else low = u;
      const slope = 1 + stiffness(u, p.pair, withSpacer) / LOAD_CELL.rate;
      let next = u - residual / slope;
      if (!(next > low && next < high)) next = (low + high) / 2;
      u = next;
    }
    return u;
  };
  const shorteningAt = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    return pose ? restLength - cartridgeLength(pose) : null;
  };
  // The shortening at which the plunger has made the stroke u (the load cell deflects under the force then).
  const shorteningForStroke = (u, withSpacer = true) => u + (parts(u, withSpacer).total - preload) / LOAD_CELL.rate;

  // The travel the linkage allows: it closes, stays off its dead centres and keeps shortening the cartridge.
  const linkageOk = (travelDeg) => {
    const pose = poseOf(config, travelDeg);
    if (!pose) return false;
    const lever = perRadian(shorteningAt, travelDeg);
    return lever !== null && lever > 0 && linkageHealth(config, pose).transmissionSine >= MIN_TRANSMISSION_SINE / 2;
  };
  const linkageEnd = lastTravelWhere(linkageOk, LINKAGE_SCAN_DEG);
  const strokeEnd = travelWhere(shorteningAt, shorteningForStroke(STROKE_MAX_MM), 0, linkageEnd);
  let limitDeg = config.endStop;
  let limitKind = 'endStop';
  if (strokeEnd !== null && strokeEnd < limitDeg) {
    limitDeg = strokeEnd;
    limitKind = 'stroke';
  }
  if (linkageEnd < limitDeg) {
    limitDeg = linkageEnd;
    limitKind = 'linkage';
  }
  if (limitDeg < MIN_TRAVEL_DEG) {
    return {
      valid: false, config, staticRender, footRadiusMm: config.faceHeight,
      reason: `The linkage stops the pedal after ${limitDeg.toFixed(1)}°: change the tie-rod length or the leverage.`,
    };
  }

  const restFootN = (preload * perRadian(shorteningAt, 0)) / config.faceHeight;
  const bindN = Math.min(...springs.map(springSolidForce));

  // The forces at a travel; `withSpacer` false leaves fitted spacers out (to see where others would firm up).
  const forcesAt = (travelDeg, withSpacer = true) => {
    const pose = poseOf(config, travelDeg);
    const lever = perRadian(shorteningAt, travelDeg);
    const u = strokeFor(restLength - cartridgeLength(pose), withSpacer);
    const p = parts(u, withSpacer);
    return { pose, lever, u, p, footN: (p.total * lever) / config.faceHeight };
  };

  const frameAt = (travelDeg, { render = true } = {}) => {
    const { pose, u, p, footN } = forcesAt(travelDeg);
    const cellN = p.total;
    const health = linkageHealth(config, pose);
    const perSpring = springs.map((spring) => springCompressionAt(spring, p.pair));
    const storedJ = pair.energyJ(p.pair) - pair.energyJ(preload)
      + (config.ptd ? padEnergyJ(PAD, u - PAD.gapMm) : 0)
      + (spacerContact !== null ? contactEnergyJ(SPACER.rate, u - spacerContact) : 0)
      + (cellN * cellN - preload * preload) / (2000 * LOAD_CELL.rate);
    return {
      travelDeg,
      footN,
      springForceN: p.pair,
      compressionMm: perSpring.reduce((a, b) => a + b, 0),
      loadCellN: cellN,
      clearanceMm: health.clearanceMm,
      strokeMm: u,
      storedJ,
      flags: {
        validGeometry: health.transmissionSine >= MIN_TRANSMISSION_SINE,
        clearanceSafe: health.clearanceMm === null || health.clearanceMm >= SAFE_CLEARANCE_MM,
        atMechanicalLimit: travelDeg >= limitDeg - 1e-6 && limitKind !== 'linkage',
        springSafe: p.pair <= SAFE_SHARE * bindN,
        loadCellSafe: cellN <= LOAD_CELL.ratedKgf * GRAVITY,
        springOverload: p.pair >= bindN,
      },
      render: render ? renderAt(config, pose, { u, perSpring, spacerContact, collarMm, springs }) : null,
    };
  };

  // Where the pad touches, and where fitted spacers bottom out (null: not within the linkage's reach).
  const travelForStroke = (u, withSpacer = true) => {
    if (u <= 0) return 0;
    return travelWhere(shorteningAt, shorteningForStroke(u, withSpacer), 0, linkageEnd);
  };
  const ptdEndDeg = config.ptd ? travelForStroke(PAD.gapMm) : null;
  const spacerFirmDeg = spacerContact === null ? null : travelForStroke(spacerContact);

  const spacerOptions = () => kitStacks().flatMap(({ lengthMm, piecesMm }) => {
    const contact = SPACER.spaceMm - lengthMm;
    const travelDeg = contact <= 0 ? null : travelForStroke(contact, false);
    if (travelDeg === null || travelDeg > limitDeg) return [];
    return [{ lengthMm, piecesMm, footKgf: forcesAt(travelDeg, false).footN / GRAVITY }];
  });

  return {
    valid: true,
    config,
    staticRender,
    footRadiusMm: config.faceHeight,
    limitDeg,
    limitKind,
    travelReachDeg: strokeEnd === null ? linkageEnd : Math.min(strokeEnd, linkageEnd),
    preloadRange: settable,
    rest: { footN: restFootN, loadCellN: preload },
    eventTravels: [ptdEndDeg, spacerFirmDeg].filter((t) => t !== null && t > 0 && t < limitDeg),
    frameAt,
    // The foot force and the load cell's force at a travel (both rise with it on a valid linkage).
    loadAt(travelDeg) {
      const { p, footN } = forcesAt(travelDeg);
      return { footN, loadCellN: p.total };
    },
    ptdEndDeg,
    summary(frames) {
      const firm = spacerFirmDeg === null || spacerFirmDeg > limitDeg
        ? null
        : { travelDeg: spacerFirmDeg, footKgf: forcesAt(spacerFirmDeg).footN / GRAVITY };
      return {
        minPreloadN: range.min,
        minMeasuredPreloadN: range.minMeasured,
        maxPreloadN: settable.max,
        ptdEndDeg,
        spacerFirm: firm,
        spacerOptions: spacerOptions(),
        clearanceGapMm: config.tieRodFitted ? Math.min(...frames.map((frame) => frame.clearanceMm)) : null,
        restFootKgf: restFootN / GRAVITY,
        restLoadCellKgf: preload / GRAVITY,
      };
    },
  };
}

// Every stack length the spacer kit makes, each with its fewest pieces (largest first).
let stacks = null;
function kitStacks() {
  if (stacks) return stacks;
  const best = new Map();
  const pieces = SPACER.kit;
  for (let mask = 1; mask < 1 << pieces.length; mask += 1) {
    const chosen = pieces.filter((_, i) => mask & (1 << i)).sort((a, b) => b - a);
    const lengthMm = chosen.reduce((a, b) => a + b, 0);
    if (lengthMm > SPACER.spaceMm) continue;
    const known = best.get(lengthMm);
    if (!known || chosen.length < known.length) best.set(lengthMm, chosen);
  }
  stacks = [...best.entries()].sort((a, b) => a[0] - b[0]).map(([lengthMm, piecesMm]) => ({ lengthMm, piecesMm }));
  return stacks;
}

function renderAt(config, pose, { u, perSpring, spacerContact, collarMm, springs }) {
  const tilt = config.overallTilt;
  const axisDeg = angleOf(sub(pose.fixed, pose.eye));
  const along = (mm) => polar(pose.eye, mm, axisDeg);
  const seat = HEAD_MM + collarMm;
  const first = springs[0].freeMm - perSpring[0];
  const second = springs[1].freeMm - perSpring[1];
  const render = armRender(config, pose.armDeg);
  if (config.tieRodFitted) {
    render.tieRod = drawingTransform(pose.rodEye, angleOf(sub(pose.pin, pose.rodEye)), tilt, config.rod / 100);
    render.bellCrank = drawingTransform(CRANK_PIVOT, pose.crankDeg, tilt);
  }
  render.plunger = drawingTransform(pose.eye, axisDeg, tilt);
  render.spring1 = drawingTransform(along(seat), axisDeg, tilt, first / springs[0].freeMm);
  render.spring2 = drawingTransform(along(seat + first), axisDeg, tilt, second / springs[1].freeMm);
  if (config.ptd) {
    const cup = distance(pose.eye, pose.fixed) - CUP_MM;
    const pressed = Math.max(0, u - PAD.gapMm);
    const back = cup - PAD.gapMm - PAD.lengthMm + u;
    render.padGap = drawingTransform(along(back), axisDeg, tilt, (PAD.lengthMm - pressed) / PAD.lengthMm);
  }
  if (spacerContact !== null) {
    const pressed = Math.max(0, u - spacerContact);
    render.spacers = drawingTransform(along(seat), axisDeg, tilt, (config.spacerMm - pressed) / SPACER.nominalMm);
  }
  render.loadCell = drawingTransform(pose.fixed, axisDeg + 180, tilt);
  return render;
}
