// What the three pedals share: the arm on its pivot with the face on it, the base, the travel end-stop and
// the two tilts, with their sliders, their drawing descriptions and their transforms.
import { drawingTransform, polar } from './geometry.mjs';
import { PIVOT, armAngle } from './linkage.mjs';

// The arm's angle to the base plate at rest, on its rest stop.
export const ARM_REST_DEG = 68;
const STOP_RADIUS_MM = 60;

export const endStopSlider = (min, max) => ({
  label: 'Travel end-stop', hint: 'The pedal travel at which the arm meets its stop.', min, max, step: 0.5, unit: '°',
});

export const FACE_SLIDERS = {
  faceHeight: {
    label: 'Pedal face height', hint: 'How far up the arm the face sits: higher needs less force.', min: 150,
    max: 260, step: 1, unit: 'mm',
  },
  faceTilt: {
    label: 'Pedal face tilt', hint: 'Turns the face on the arm, for the angle of your foot.', min: -20, max: 20,
    step: 1, unit: '°',
  },
  overallTilt: {
    label: 'Overall tilt', hint: 'Turns the whole pedal on your rig (positive raises its front).', min: -15,
    max: 15, step: 1, unit: '°',
  },
};

// The local frames of the shared parts; `base` and `arm` name what else sits on them.
export const armDrawing = ({ base, arm }) => ({
  base: `origin at the arm pivot, +x along the base plate to the front; plate top 30 below the origin (+y); ${base}`,
  endStop: 'origin on the arm\'s path 60 mm from the pivot, +x along the arm as it meets the stop; the stop sits on the +y side',
  arm: `origin at the pivot, +x up the arm to its top (270 mm); ${arm}front of the arm is +y`,
  face: 'origin at the foot\'s point on the face (faceHeight up the arm), +x along the face plate; the driver is on -y',
});

// The transforms of the base and the end-stop, which do not move with the travel.
export function baseRender(config) {
  const stopDeg = armAngle(ARM_REST_DEG, config.endStop);
  return {
    base: drawingTransform(PIVOT, 0, config.overallTilt),
    endStop: drawingTransform(polar(PIVOT, STOP_RADIUS_MM, stopDeg), stopDeg, config.overallTilt),
  };
}

// The transforms of the arm and its face at an arm angle.
export function armRender(config, armDeg) {
  return {
    arm: drawingTransform(PIVOT, armDeg, config.overallTilt),
    face: drawingTransform(polar(PIVOT, config.faceHeight, armDeg), armDeg + config.faceTilt, config.overallTilt),
  };
}
