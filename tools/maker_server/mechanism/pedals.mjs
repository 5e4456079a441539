// The three pedal models by name, with what the solver needs to know about each beyond its own module: which
// sliders the linkage limits (for `sliderReach`), whether the foot force must rise all along the travel, and
// how its tune actions work.
import * as brake from './brake.mjs';
import * as clutch from './clutch.mjs';
import * as throttle from './throttle.mjs';

const TIE_ROD_STEP_MM = 2.5;

// Firmer and Softer: the tie-rod moves one hole along the bell-crank's slot.
function tuneBrake(config, action, { reach }) {
  if (!config.tieRodFitted) {
    return {
      config, changed: false, nextPhase: null,
      message: 'With the tie-rod removed the leverage is fixed: fit the tie-rod to make the brake firmer or softer.',
    };
  }
  const firmer = action === 'firmer';
  const range = reach().BJ ?? brake.describe.sliders.BJ;
  const BJ = Math.min(range.max, Math.max(range.min, config.BJ + (firmer ? -TIE_ROD_STEP_MM : TIE_ROD_STEP_MM)));
  if (BJ === config.BJ) {
    return {
      config, changed: false, nextPhase: null,
      message: `The bell-crank leverage is already at its ${firmer ? 'firmest' : 'softest'} setting that works with `
        + `this tie-rod (${BJ.toFixed(2)} mm).`,
    };
  }
  return {
    config: { ...config, BJ }, changed: true, nextPhase: null,
    message: `Bell-crank leverage ${config.BJ.toFixed(2)} → ${BJ.toFixed(2)} mm: ${firmer ? 'firmer' : 'softer'}.`,
  };
}

export const PEDALS = {
  brake: {
    model: brake,
    extraFields: { spacerMm: { min: brake.SPACER_RANGE.min, max: brake.SPACER_RANGE.max } },
    reachFields: (config) => (config.tieRodFitted ? ['rod', 'BJ'] : []),
    footForceRises: true,
    tune: (config, action, context) => tuneBrake(config, action, context),
  },
  clutch: {
    model: clutch,
    extraFields: {},
    reachFields: () => ['rod', 'adj'],
    footForceRises: false,
    tune: (config, action, { phase, buildModel }) => clutch.tuneBite(config, { up: action === 'biteUp', phase, buildModel }),
  },
  throttle: {
    model: throttle,
    extraFields: {},
    reachFields: () => ['adj'],
    footForceRises: true,
    tune: (config, action) => throttle.tunePreload(config, action === 'heavier'),
  },
};
