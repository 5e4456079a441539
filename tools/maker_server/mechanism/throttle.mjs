// The throttle: one spring cartridge between a block on the arm and a mount on the base. The block slides
// along the arm (`adj`): further up gives the spring more lever and a heavier pedal.
//
// Geometry (pedal frame, mm; see geometry.mjs):
//   arm pivot (0, 0); arm at rest 68°; spring block 40 + `adj` mm up the arm
//   spring mount Q (90.1, 22.9) on the base
// Spring: 4 N/mm, solid after 45 mm of compression, safe up to 85 % of that.
import { ARM_REST_DEG, FACE_SLIDERS, armDrawing, armRender, baseRender, endStopSlider } from './arm.mjs';
import { angleOf, distance, drawingTransform, polar, sub } from './geometry.mjs';
import { springEnergyJ, springForce } from './elements.mjs';
import { GRAVITY, PIVOT, armAngle, lastTravelWhere, perRadian } from './linkage.mjs';

export const name = 'throttle';

const BLOCK_BASE_MM = 40;
const SPRING_MOUNT = [90.1, 22.9];
const SPRING = { rate: 4, solidMm: 45, artworkMm: 90 };
const SAFE_SHARE = 0.85;
const MIN_TRAVEL_DEG = 8;
const LINKAGE_SCAN_DEG = 30;
const PRELOAD_STEP_N = 5;

export const describe = {
  defaults: { adj: 15, preload: 30, endStop: 20, faceHeight: 200, faceTilt: 0, overallTilt: 0 },
  sliders: {
    adj: {
      label: 'Spring block', hint: 'Where the spring meets the arm: further up is heavier.', min: 0, max: 30,
      step: 0.5, unit: 'mm',
    },
    preload: {
      label: 'Spring preload', hint: 'How hard the spring presses at rest.', min: 0, max: 120, step: 1, unit: 'N',
      warnBelow: 10,
    },
    endStop: endStopSlider(12, 24),
    ...FACE_SLIDERS,
  },
  options: {},
  presets: [
    { id: 'standard', label: 'VKT standard' },
    { id: 'light', label: 'Light', config: { adj: 5, preload: 15 } },
    { id: 'heavy', label: 'Heavy', config: { adj: 28, preload: 40 } },
  ],
  tuneActions: [{ id: 'lighter', label: 'Lighter' }, { id: 'heavier', label: 'Heavier' }],
  tuneHint: `Lighter and Heavier change the spring preload by ${PRELOAD_STEP_N} N.`,
  tunePhases: [],
  chart: { xMaxDeg: 25, yTicksKgf: [0, 2, 4, 6, 8, 10] },
  drawing: {
    viewBox: [-120, -300, 420, 360],
    parts: {
      ...armDrawing({
        base: 'spring mount at (90.1, -22.9)',
        arm: '',
      }),
      adjuster: 'the spring block: origin at its pin on the arm (40 + adj up the arm), +x along the arm',
      spring: 'origin at the mount on the base, +x toward the block; artwork 90 mm long, stretched to its length',
    },
  },
};

// Nothing about the throttle's rest pose can go wrong: the block and the mount always leave room.
export function restProblem() {
  return null;
}

export function normalize(config) {
  return { config, note: null };
}

export function build(config) {
  const blockOn = (armDeg) => polar(PIVOT, BLOCK_BASE_MM + config.adj, armDeg);
  const staticRender = baseRender(config);
  const restLength = distance(blockOn(ARM_REST_DEG), SPRING_MOUNT);
  const restCompression = config.preload / SPRING.rate;
  const compressionAt = (travelDeg) => restCompression + restLength
    - distance(blockOn(armAngle(ARM_REST_DEG, travelDeg)), SPRING_MOUNT);
  const forcesAt = (travelDeg) => {
    const c = compressionAt(travelDeg);
    const springN = springForce(SPRING, c);
    return { c, springN, lever: perRadian(compressionAt, travelDeg), footN: (springN * perRadian(compressionAt, travelDeg)) / config.faceHeight };
  };
  // The spring must keep being pressed as the arm goes down (its line stays off the pivot).
  const linkageEnd = lastTravelWhere((travelDeg) => perRadian(compressionAt, travelDeg) > 0, LINKAGE_SCAN_DEG);
  const limitDeg = Math.min(config.endStop, linkageEnd);
  if (limitDeg < MIN_TRAVEL_DEG) {
    return {
      valid: false, config, staticRender, footRadiusMm: config.faceHeight,
      reason: `The spring's line crosses the pivot after ${limitDeg.toFixed(1)}°: move the spring block.`,
    };
  }

  const frameAt = (travelDeg, { render = true } = {}) => {
    const { c, springN, footN } = forcesAt(travelDeg);
    const armDeg = armAngle(ARM_REST_DEG, travelDeg);
    const block = blockOn(armDeg);
    const tilt = config.overallTilt;
    return {
      travelDeg,
      footN,
      springForceN: springN,
      compressionMm: c,
      storedJ: springEnergyJ(SPRING, c) - springEnergyJ(SPRING, restCompression),
      flags: {
        validGeometry: true,
        clearanceSafe: true,
        atMechanicalLimit: travelDeg >= limitDeg - 1e-6,
        springSafe: c <= SAFE_SHARE * SPRING.solidMm,
        loadCellSafe: true,
        springOverload: c >= SPRING.solidMm,
      },
      render: render ? {
        ...armRender(config, armDeg),
        adjuster: drawingTransform(block, armDeg, tilt),
        spring: drawingTransform(SPRING_MOUNT, angleOf(sub(block, SPRING_MOUNT)), tilt,
          distance(block, SPRING_MOUNT) / SPRING.artworkMm),
      } : null,
    };
  };

  return {
    valid: true,
    config,
    staticRender,
    footRadiusMm: config.faceHeight,
    limitDeg,
    limitKind: linkageEnd < config.endStop ? 'linkage' : 'endStop',
    travelReachDeg: linkageEnd,
    rest: { footN: forcesAt(0).footN },
    eventTravels: [],
    frameAt,
    loadAt: (travelDeg) => ({ footN: forcesAt(travelDeg).footN }),
    summary(frames) {
      return { restFootKgf: frames[0].footN / GRAVITY, endFootKgf: frames[frames.length - 1].footN / GRAVITY };
    },
  };
}

// Lighter and Heavier: one preload step, within the slider.
export function tunePreload(config, heavier) {
  const { min, max } = describe.sliders.preload;
  const preload = Math.min(max, Math.max(min, config.preload + (heavier ? PRELOAD_STEP_N : -PRELOAD_STEP_N)));
  if (preload === config.preload) {
    return {
      config, changed: false, nextPhase: null,
      message: `The preload is already at its ${heavier ? 'highest' : 'lowest'} (${preload.toFixed(0)} N).`,
    };
  }
  return {
    config: { ...config, preload }, changed: true, nextPhase: null,
    message: `Spring preload ${config.preload.toFixed(0)} → ${preload.toFixed(0)} N.`,
  };
}
