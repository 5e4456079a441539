// The solve document: a pedal's configuration (after an edit) solved over its travel, with the chart, the
// travel slider's zones, the summaries and how far each linkage slider can go. See index.mjs for the
// document's members.
import { GRAVITY } from './linkage.mjs';
import { round } from './geometry.mjs';
import { orderedConfig } from './request.mjs';

export const MODEL_VERSION = 'vkt-mech-1.0';

const SWEEP_STEP_DEG = 0.25;
const CHECK_STEP_DEG = 1;
const REACH_CACHE_SIZE = 64;

// The chart's own coordinates (the interface draws them in a 620 × 520 box).
const CHART = { left: 58, right: 600, bottom: 470, height: 448 };

// A pedal whose foot force must rise all along the travel but falls somewhere is not usable: the reason, or
// null, for samples ({ travelDeg, footN }) in travel order.
function fallingProblem(samples) {
  for (let i = 1; i < samples.length; i += 1) {
    if (!(samples[i].footN > samples[i - 1].footN)) {
      return `The foot force stops rising at ${samples[i - 1].travelDeg.toFixed(1)}°: the linkage gives way faster `
        + 'than the springs build up. Change the tie-rod length or the leverage.';
    }
  }
  return null;
}

const evenTravels = (limitDeg, stepDeg) => {
  const count = Math.max(1, Math.ceil(limitDeg / stepDeg));
  return Array.from({ length: count + 1 }, (_, i) => (limitDeg * i) / count);
};

// Whether a configuration makes a usable pedal, checking its rise at whole degrees (for the slider reach and
// the tune actions, which try many configurations).
function worksAt(pedal, config) {
  const model = pedal.model.build(config);
  if (!model.valid) return false;
  if (!pedal.footForceRises) return true;
  return fallingProblem(evenTravels(model.limitDeg, CHECK_STEP_DEG)
    .map((travelDeg) => ({ travelDeg, footN: model.loadAt(travelDeg).footN }))) === null;
}

// The model with its sweep of frames (drawn only when `render`), checked for a rising foot force.
function solvedSweep(pedal, config, { render }) {
  const model = pedal.model.build(config);
  if (!model.valid) return { model, sweep: [] };
  const sweep = sweepTravels(model).map((travel) => model.frameAt(travel, { render }));
  const reason = pedal.footForceRises ? fallingProblem(sweep) : null;
  return reason ? { model: { ...model, valid: false, reason }, sweep: [] } : { model, sweep };
}

// A configuration (normalized) → a model that answers whether it works, for the tune actions.
export function workingModel(pedal, config) {
  const model = pedal.model.build(config);
  return worksAt(pedal, config) ? model : { ...model, valid: false };
}

// The travels of a full sweep: even steps from rest to the limit, plus the travels where something engages
// (the chart's corners fall on frames).
function sweepTravels(model) {
  const count = Math.max(1, Math.ceil(model.limitDeg / SWEEP_STEP_DEG));
  const travels = new Set();
  for (let i = 0; i <= count; i += 1) travels.add((model.limitDeg * i) / count);
  for (const event of model.eventTravels) travels.add(event);
  return [...travels].sort((a, b) => a - b);
}

const isSafe = (flags) => flags.validGeometry && flags.clearanceSafe && flags.springSafe && flags.loadCellSafe
  && !flags.springOverload;

function chartPoint(pedal, frame) {
  const { xMaxDeg, yTicksKgf } = pedal.model.describe.chart;
  const top = yTicksKgf[yTicksKgf.length - 1];
  const kgf = Math.min(top, Math.max(0, frame.footN / GRAVITY));
  const x = CHART.left + (frame.travelDeg / xMaxDeg) * (CHART.right - CHART.left);
  const y = CHART.bottom - (kgf / top) * CHART.height;
  return `${x.toFixed(2)} ${y.toFixed(2)}`;
}

// SVG path data of the runs of segments that `keep` accepts (a segment is danger when either end is).
function pathOf(points, segmentSafe, keep) {
  let path = '';
  let open = false;
  for (let i = 0; i + 1 < points.length; i += 1) {
    if (keep(segmentSafe[i])) {
      path += open ? ` L${points[i + 1]}` : `${path ? ' ' : ''}M${points[i]} L${points[i + 1]}`;
      open = true;
    } else {
      open = false;
    }
  }
  return path;
}

function chartOf(pedal, frames) {
  const points = frames.map((frame) => chartPoint(pedal, frame));
  const safeSegments = frames.slice(1).map((frame, i) => isSafe(frame.flags) && isSafe(frames[i].flags));
  return {
    safePath: pathOf(points, safeSegments, (safe) => safe),
    dangerPath: pathOf(points, safeSegments, (safe) => !safe),
    allPath: points.length ? `M${points[0]}${points.slice(1).map((p) => ` L${p}`).join('')}` : '',
  };
}

// The travel slider's zones from 0 to the chart's end: "safe" and "danger" along the sweep, "beyond" past
// the pedal's limit.
function sliderZones(pedal, model, frames) {
  const { xMaxDeg } = pedal.model.describe.chart;
  const zones = [];
  const push = (fromDeg, toDeg, zone) => {
    if (toDeg <= fromDeg) return;
    const last = zones[zones.length - 1];
    if (last && last.zone === zone) last.toDeg = toDeg;
    else zones.push({ fromDeg, toDeg, zone });
  };
  for (let i = 0; i + 1 < frames.length; i += 1) {
    push(frames[i].travelDeg, frames[i + 1].travelDeg, isSafe(frames[i].flags) && isSafe(frames[i + 1].flags) ? 'safe' : 'danger');
  }
  push(model.valid ? model.limitDeg : 0, xMaxDeg, 'beyond');
  return zones.map((zone) => ({ fromDeg: round(zone.fromDeg, 4), toDeg: round(zone.toDeg, 4), zone: zone.zone }));
}

// How far each slider that the linkage limits can go with the other settings as they are: the span, in the
// slider's steps, of the values whose rest pose works, narrowed at both ends to values that make a usable
// pedal. The end-stop reaches to where the linkage or the plunger stops the pedal anyway and, for the brake,
// the preload to what the collar can set. Kept for recent configurations: dragging one slider asks again
// and again with the others unchanged.
const reachCache = new Map();
const ignoredByReach = new Set(['maxFoot', 'faceTilt', 'overallTilt', 'faceHeight']);

function linkageReach(pedal, config, field) {
  const key = JSON.stringify([pedal.model.name, field,
    Object.entries(config).filter(([name]) => name !== field && !ignoredByReach.has(name))]);
  if (reachCache.has(key)) return reachCache.get(key);
  const { min, max, step } = pedal.model.describe.sliders[field];
  const values = [];
  for (let i = 0; min + i * step <= max + 1e-9; i += 1) values.push(round(min + i * step, 6));
  const restWorks = (i) => pedal.model.restProblem({ ...config, [field]: values[i] }) === null;
  const works = (i) => worksAt(pedal, pedal.model.normalize({ ...config, [field]: values[i] }).config);
  const first = values.findIndex((_, i) => restWorks(i));
  const last = values.findLastIndex((_, i) => restWorks(i));
  let reach = null;
  // A value that works, to narrow the ends toward: the configuration's own, else one of a few across the span.
  const own = values.findIndex((value) => value >= config[field] - 1e-9);
  const tries = [own, ...Array.from({ length: 9 }, (_, k) => Math.round(first + ((last - first) * (k + 1)) / 10))];
  const good = first < 0 ? -1 : tries.find((i) => i >= first && i <= last && works(i)) ?? -1;
  if (good >= 0) {
    // The first index from `bad` toward `good` that works (the span that works has no holes along a slider).
    const edge = (bad, goodIndex) => {
      let b = bad;
      let g = goodIndex;
      if (works(b)) return b;
      while (Math.abs(g - b) > 1) {
        const middle = Math.round((g + b) / 2);
        if (works(middle)) g = middle;
        else b = middle;
      }
      return g;
    };
    reach = { min: values[edge(first, good)], max: values[edge(last, good)] };
  }
  if (reachCache.size >= REACH_CACHE_SIZE) reachCache.delete(reachCache.keys().next().value);
  reachCache.set(key, reach);
  return reach;
}

export function sliderReachOf(pedal, config, model) {
  const { sliders } = pedal.model.describe;
  const reach = {};
  for (const field of Object.keys(sliders)) {
    const { min, max } = sliders[field];
    reach[field] = { min, max };
  }
  for (const field of pedal.reachFields(config)) {
    const found = linkageReach(pedal, config, field);
    if (found) reach[field] = found;
    else delete reach[field];
  }
  if (model.valid) {
    const { min, max } = sliders.endStop;
    reach.endStop = { min, max: round(Math.min(max, Math.max(min, model.travelReachDeg)), 4) };
  }
  if (model.valid && model.preloadRange) {
    // To a tenth of a newton, inward, as the brake takes a preload.
    const { min, max } = model.preloadRange;
    reach.preload = { min: Math.min(max, Math.ceil(min * 10) / 10), max: Math.max(min, Math.floor(max * 10) / 10) };
  }
  return reach;
}

function frameDocument(frame) {
  const document = {
    travelDeg: round(frame.travelDeg, 4),
    footKgf: round(frame.footN / GRAVITY, 4),
    springForceN: round(frame.springForceN, 3),
    compressionMm: round(frame.compressionMm, 3),
  };
  if (frame.loadCellN !== undefined) document.loadCellKgf = round(frame.loadCellN / GRAVITY, 4);
  if (frame.clearanceMm !== undefined) document.clearanceMm = frame.clearanceMm === null ? null : round(frame.clearanceMm, 3);
  document.flags = frame.flags;
  document.render = frame.render;
  return document;
}

// Rounds the numbers of a summary for the document to 4 decimals.
function roundSummary(value) {
  if (typeof value === 'number') return round(value, 4);
  if (Array.isArray(value)) return value.map(roundSummary);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, roundSummary(inner)]));
  }
  return value;
}

const sameConfig = (a, b) => Object.keys(a).every((key) => Object.is(a[key], b[key]));

// Applies an edit: the new configuration and the edit's result (null without an edit).
function applyEdit(pedal, config, edit) {
  if (!edit) return { config, editResult: null };
  if (edit.type === 'set') {
    return { config: { ...config, [edit.field]: edit.value }, editResult: { message: null, nextPhase: null } };
  }
  const normalized = pedal.model.normalize(config).config;
  const tuned = pedal.tune(normalized, edit.action, {
    phase: edit.phase,
    buildModel: (candidate) => workingModel(pedal, pedal.model.normalize(candidate).config),
    reach: () => sliderReachOf(pedal, normalized, pedal.model.build(normalized)),
  });
  return { config: tuned.config, editResult: { message: tuned.message ?? null, nextPhase: tuned.nextPhase ?? null } };
}

// The solve answer for a checked request.
export function solveDocument(pedal, { config: requested, edit, singleTravelDeg }) {
  const edited = applyEdit(pedal, requested, edit);
  const { config, note } = pedal.model.normalize(edited.config);
  const single = singleTravelDeg !== null;
  const { model, sweep } = solvedSweep(pedal, config, { render: !single });
  let frames = sweep;
  if (model.valid && single) frames = [model.frameAt(Math.min(singleTravelDeg, model.limitDeg))];

  const document = {
    config: orderedConfig(pedal, config),
    modelVersion: MODEL_VERSION,
    validGeometry: model.valid,
  };
  if (!model.valid) document.reason = model.reason;
  document.frames = frames.map(frameDocument);
  document.staticRender = model.staticRender;
  document.travel = {
    limitDeg: model.valid ? round(model.limitDeg, 4) : 0,
    footRadiusMm: model.footRadiusMm,
    sliderGradient: sliderZones(pedal, model, sweep),
  };
  document.chart = chartOf(pedal, sweep);
  document.summary = model.valid ? roundSummary(model.summary(sweep)) : null;
  document.sliderReach = sliderReachOf(pedal, config, model);
  document.editResult = edited.editResult && {
    message: [edited.editResult.message, note].filter(Boolean).join(' ') || null,
    changed: !sameConfig(requested, config),
    nextPhase: edited.editResult.nextPhase,
  };
  return document;
}
