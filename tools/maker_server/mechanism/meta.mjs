// The configurator description ("meta"): the model's version, the pacing of solves and, for each pedal, its
// defaults, sliders, options, starting points, tune actions and chart (see index.mjs).
import { PEDALS } from './pedals.mjs';
import { MODEL_VERSION } from './solve.mjs';

// The interface waits this long between the starts of two solves.
export const MIN_SOLVE_INTERVAL_MS = 30;

function pedalDescription({ model }) {
  const { describe } = model;
  const configOf = (changes = {}) => model.normalize({ ...describe.defaults, ...changes }).config;
  return {
    defaults: configOf(),
    sliders: describe.sliders,
    options: describe.options,
    presets: describe.presets.map(({ id, label, config }) => ({ id, label, config: configOf(config) })),
    tuneActions: describe.tuneActions,
    tuneHint: describe.tuneHint,
    chart: describe.chart,
    tunePhases: describe.tunePhases,
    drawing: describe.drawing,
  };
}

let description = null;

export function metaDocument() {
  description ??= {
    modelVersion: MODEL_VERSION,
    pacing: { minSolveIntervalMs: MIN_SOLVE_INTERVAL_MS },
    pedals: Object.fromEntries(Object.entries(PEDALS).map(([name, pedal]) => [name, pedalDescription(pedal)])),
  };
  return description;
}
