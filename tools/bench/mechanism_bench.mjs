#!/usr/bin/env node
// Solve times of the maker server's mechanism model, as the Mechanical Setup page asks for them: single
// frames while a linkage slider is dragged (each step a new configuration, so the slider reach is worked
// out afresh), full sweeps, the brake correction, and a single frame over HTTP on loopback. Prints medians,
// 90th percentiles and maxima in milliseconds after a warm-up; it never fails.
//   node tools/bench/mechanism_bench.mjs [--runs N]
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { correction, meta, solve } = await import(path.join(here, '../maker_server/mechanism/index.mjs'));
const { startMakerServer } = await import(path.join(here, '../maker_server/server.mjs'));

const { values: options } = parseArgs({ options: { runs: { type: 'string', default: '300' }, help: { type: 'boolean' } } });
if (options.help) {
  process.stdout.write('Usage: node tools/bench/mechanism_bench.mjs [--runs N]\n');
  process.exit(0);
}
const runs = Math.max(20, Number(options.runs) || 300);

function figures(label, times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  console.log(`${label.padEnd(52)} median ${at(0.5).toFixed(2).padStart(6)}  p90 ${at(0.9).toFixed(2).padStart(6)}  max ${sorted.at(-1).toFixed(2).padStart(7)}  (${times.length} runs)`);
}

function timeEach(count, makeRun) {
  const times = [];
  for (let i = 0; i < count; i += 1) {
    const run = makeRun(i);
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return times;
}

const { pedals } = meta();
const DRAGGED = { brake: 'BJ', clutch: 'adj', throttle: 'adj' };

// A drag across the whole slider, one step per request, at the travel the page shows.
const dragBody = (pedal, i, single) => {
  const { min, max, step } = pedals[pedal].sliders[DRAGGED[pedal]];
  const steps = Math.round((max - min) / step);
  const k = i % (2 * steps);
  const value = min + (k <= steps ? k : 2 * steps - k) * step;
  return {
    config: { ...pedals[pedal].defaults, preload: pedals[pedal].defaults.preload + Math.floor(i / (2 * steps)) },
    edit: { type: 'set', field: DRAGGED[pedal], value },
    ...(single ? { frames: 'single', travelDeg: 8 } : {}),
  };
};

// Warm-up: the compiler settles after a few hundred solves.
for (const pedal of Object.keys(pedals)) timeEach(100, (i) => () => solve(pedal, dragBody(pedal, i, i % 2 === 0)));

console.log(`Mechanism model (node ${process.version}), milliseconds per answer`);
for (const pedal of Object.keys(pedals)) {
  figures(`${pedal}: single frame while dragging ${DRAGGED[pedal]}`, timeEach(runs, (i) => () => solve(pedal, dragBody(pedal, i, true))));
  figures(`${pedal}: full sweep while dragging ${DRAGGED[pedal]}`, timeEach(runs, (i) => () => solve(pedal, dragBody(pedal, i, false))));
  const full = solve(pedal, { config: pedals[pedal].defaults });
  figures(`${pedal}: full sweep of the defaults (${full.frames.length} frames)`,
    timeEach(runs, () => () => solve(pedal, { config: pedals[pedal].defaults })));
}
figures('brake: correction (101 points) while dragging BJ',
  timeEach(Math.max(20, runs / 5), (i) => () => correction({ config: { ...pedals.brake.defaults, BJ: 36 + (i % 30) * 0.5 } })));

const server = await startMakerServer({ dataDir: here, log: () => {} });
try {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    const response = await fetch(`${server.baseUrl}/brake/solve`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-VKT-Client': 'app' },
      body: JSON.stringify(dragBody('brake', i, true)),
    });
    await response.json();
    if (i >= 20) times.push(performance.now() - start);
  }
  figures('brake: single frame over HTTP on loopback', times);
} finally {
  await server.close();
}
