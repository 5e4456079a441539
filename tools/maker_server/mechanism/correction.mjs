// The brake correction: for a brake setup, the foot force at evenly spaced load-cell forces from rest (the
// springs' preload on the sensor) to the reach (the end-stop, or 199 kgf at the foot if that comes first).
// The load cell's force and the foot force both rise with the travel on a usable brake, so each table entry
// is found by solving the model for the travel at which the load cell carries that force.
import { round } from './geometry.mjs';
import { GRAVITY, travelWhere } from './linkage.mjs';
import { PEDALS } from './pedals.mjs';
import { RequestError, orderedConfig, readConfig } from './request.mjs';
import { MODEL_VERSION, workingModel } from './solve.mjs';

const POINTS = 101;
const REACH_FOOT_KGF = 199;
const START_ABOVE_REST_KGF = 0.5;
// The fields that make a brake's build: the table depends on them and on nothing else.
const BUILD_FIELDS = ['BJ', 'rod', 'springs', 'ptd', 'tieRodFitted', 'preload', 'endStop', 'faceHeight', 'spacerMm'];

// 32-bit FNV-1a over the UTF-16 code units of a text, as 8 lower-case hex digits.
function fnv1a(text) {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export const tableIdOf = (config) => fnv1a(JSON.stringify([MODEL_VERSION, ...BUILD_FIELDS.map((field) => config[field])]));

export function correctionDocument(body) {
  const pedal = PEDALS.brake;
  const { config } = pedal.model.normalize(readConfig(pedal, body.config));
  const model = workingModel(pedal, config);
  if (!model.valid) {
    throw new RequestError(`No correction for this brake setup: ${model.reason ?? 'its foot force doesn\'t rise with the travel.'}`, {
      status: 422, code: 'INVALID_GEOMETRY', field: 'config',
    });
  }
  const footAt = (travel) => model.loadAt(travel).footN;
  const cellAt = (travel) => model.loadAt(travel).loadCellN;
  const reachDeg = travelWhere(footAt, REACH_FOOT_KGF * GRAVITY, 0, model.limitDeg) ?? model.limitDeg;
  const startKgf = model.rest.loadCellN / GRAVITY;
  const endKgf = cellAt(reachDeg) / GRAVITY;
  const step = (endKgf - startKgf) / (POINTS - 1);

  const footKgf = [];
  let from = 0;
  for (let k = 0; k < POINTS; k += 1) {
    const travel = k === 0 ? 0 : k === POINTS - 1 ? reachDeg
      : travelWhere(cellAt, (startKgf + k * step) * GRAVITY, from, reachDeg) ?? reachDeg;
    footKgf.push(round(footAt(travel) / GRAVITY, 4));
    from = travel;
  }
  if (!footKgf.every((kgf, i) => i === 0 || kgf > footKgf[i - 1])) {
    throw new RequestError('No correction for this brake setup: its foot force doesn\'t rise with the load cell\'s force.', {
      status: 422, code: 'INVALID_GEOMETRY', field: 'config',
    });
  }

  const restFootKgf = footKgf[0];
  const footMaxKgf = footKgf[POINTS - 1];
  const padClosesWithinReach = config.ptd && model.ptdEndDeg !== null && model.ptdEndDeg <= reachDeg;
  return {
    modelVersion: MODEL_VERSION,
    tableId: tableIdOf(config),
    config: orderedConfig(pedal, config),
    loadCellKgf: { start: round(startKgf, 6), step: round(step, 6) },
    footKgf,
    reach: { loadCellMaxKgf: round(endKgf, 4), footMaxKgf },
    suggestedRange: {
      zeroFootKgf: round(padClosesWithinReach ? footAt(model.ptdEndDeg) / GRAVITY : restFootKgf + START_ABOVE_REST_KGF, 4),
      fullFootKgf: round(Math.min(config.maxFoot, footMaxKgf), 4),
    },
    rest: { loadCellKgf: round(startKgf, 6), footKgf: restFootKgf },
  };
}
