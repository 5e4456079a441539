// Reading the solve and correction requests: every member is checked for its type and range, and a request
// that fails is refused with a RequestError naming the offending member, which the service answers as 400
// {"error": {"code": "INVALID_REQUEST", "message", "field"}}.
import { PEDALS } from './pedals.mjs';

export class RequestError extends Error {
  constructor(message, { status = 400, code = 'INVALID_REQUEST', field } = {}) {
    super(message);
    this.status = status;
    this.code = code;
    if (field !== undefined) this.field = field;
  }
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The pedal for a path segment, or a refusal.
export function pedalNamed(name) {
  if (Object.hasOwn(PEDALS, name)) return PEDALS[name];
  throw new RequestError(`Unknown pedal "${name}": the pedals are brake, clutch and throttle.`, {
    code: 'UNKNOWN_PEDAL', field: 'pedal',
  });
}

// The kind of each field a configuration of this pedal holds, in the order of its defaults.
function fieldsOf(pedal) {
  const { describe } = pedal.model;
  const fields = {};
  for (const key of Object.keys(describe.defaults)) {
    if (describe.sliders[key]) fields[key] = { kind: 'number', ...describe.sliders[key] };
    else if (describe.options[key]) fields[key] = { kind: 'choice', values: describe.options[key].values.map((v) => v.value) };
    else fields[key] = { kind: 'number', ...pedal.extraFields[key] };
  }
  return fields;
}

// Why `value` can't be this field's value, or null.
function valueProblem(field, value) {
  if (field.kind === 'choice') {
    return field.values.includes(value) ? null : `must be one of ${field.values.map((v) => JSON.stringify(v)).join(', ')}`;
  }
  if (typeof value !== 'number' || !Number.isFinite(value)) return 'must be a number';
  if (value < field.min || value > field.max) return `must be from ${field.min} to ${field.max}`;
  return null;
}

export const editableFields = (pedal) => Object.keys(fieldsOf(pedal));

// A whole configuration: fields missing from it take their defaults (a setup stored before a field existed
// reads as the default), unknown members are left out, and present ones must be of the right type and range.
export function readConfig(pedal, config, where = 'config') {
  if (config === undefined) throw new RequestError(`The request has no ${where}.`, { field: where });
  if (!isObject(config)) throw new RequestError(`The ${where} must be an object.`, { field: where });
  const result = {};
  for (const [key, field] of Object.entries(fieldsOf(pedal))) {
    if (!Object.hasOwn(config, key)) {
      result[key] = pedal.model.describe.defaults[key];
      continue;
    }
    const problem = valueProblem(field, config[key]);
    if (problem) throw new RequestError(`${where}.${key} ${problem}.`, { field: `${where}.${key}` });
    result[key] = config[key];
  }
  return result;
}

function readEdit(pedal, edit) {
  if (edit === undefined || edit === null) return null;
  if (!isObject(edit)) throw new RequestError('The edit must be an object.', { field: 'edit' });
  if (edit.type === 'set') {
    const fields = fieldsOf(pedal);
    if (typeof edit.field !== 'string' || !Object.hasOwn(fields, edit.field)) {
      throw new RequestError(`edit.field must name a setting of the ${pedal.model.name}: ${Object.keys(fields).join(', ')}.`, {
        field: 'edit.field',
      });
    }
    const problem = valueProblem(fields[edit.field], edit.value);
    if (problem) throw new RequestError(`edit.value for ${edit.field} ${problem}.`, { field: 'edit.value' });
    return { type: 'set', field: edit.field, value: edit.value };
  }
  if (edit.type === 'tune') {
    const actions = pedal.model.describe.tuneActions.map((action) => action.id);
    if (!actions.includes(edit.action)) {
      throw new RequestError(`edit.action must be one of ${actions.join(', ')}.`, { field: 'edit.action' });
    }
    const phases = pedal.model.describe.tunePhases;
    if (edit.phase !== undefined && edit.phase !== null && !phases.includes(edit.phase)) {
      throw new RequestError(
        phases.length ? `edit.phase must be one of ${phases.join(', ')}.` : `The ${pedal.model.name}'s tune actions take no phase.`,
        { field: 'edit.phase' });
    }
    return { type: 'tune', action: edit.action, phase: edit.phase ?? null };
  }
  throw new RequestError('edit.type must be "set" or "tune".', { field: 'edit.type' });
}

// A configuration with its fields in the order of the pedal's defaults, as the documents carry it.
export const orderedConfig = (pedal, config) => Object.fromEntries(Object.keys(fieldsOf(pedal)).map((key) => [key, config[key]]));

// A solve request: { config, edit?, frames?: "single", travelDeg? }.
export function readSolveRequest(pedal, body) {
  const config = readConfig(pedal, body.config);
  const edit = readEdit(pedal, body.edit);
  let singleTravelDeg = null;
  if (body.frames !== undefined && body.frames !== null) {
    if (body.frames !== 'single') throw new RequestError('frames must be "single" when it is given.', { field: 'frames' });
    const { xMaxDeg } = pedal.model.describe.chart;
    const travel = body.travelDeg;
    if (typeof travel !== 'number' || !Number.isFinite(travel) || travel < 0 || travel > xMaxDeg) {
      throw new RequestError(`travelDeg must be a number from 0 to ${xMaxDeg} with frames "single".`, { field: 'travelDeg' });
    }
    singleTravelDeg = travel;
  }
  return { config, edit, singleTravelDeg };
}
