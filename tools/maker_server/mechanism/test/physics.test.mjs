// The mechanism model's physics: the foot's work balances the stored energy, the foot force rises, the pad
// gap and the spacers engage where the summary says, and impossible geometry is refused with a reason.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { correction, meta, solve } from '../index.mjs';
import { PEDALS } from '../pedals.mjs';

const G = 9.80665;
const RAD = Math.PI / 180;
const { pedals } = meta();

// A repeatable stream of numbers in [0, 1).
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Configurations spread over every slider and option of a pedal.
function sampledConfigs(pedal, count, seed) {
  const next = random(seed);
  const { sliders, options, defaults } = pedals[pedal];
  return Array.from({ length: count }, () => {
    const config = { ...defaults };
    for (const [field, { min, max, step }] of Object.entries(sliders)) {
      config[field] = min + Math.round((next() * (max - min)) / step) * step;
    }
    for (const [field, { values }] of Object.entries(options)) config[field] = values[Math.floor(next() * values.length)].value;
    if (pedal === 'brake') config.spacerMm = next() < 0.3 ? Math.floor(next() * 20) : 0;
    return config;
  });
}

const presetsOf = (pedal) => pedals[pedal].presets.map((preset) => preset.config);

// The first `count` sampled configurations that make a usable pedal.
const validSamples = (pedal, count, seed) => sampledConfigs(pedal, count * 4, seed)
  .filter((config) => solve(pedal, { config }).validGeometry).slice(0, count);

describe('energy balance', () => {
  // The foot's work, ∫ F·faceHeight dδ over a fine sweep, against the energy the model's elements store
  // (springs, pads, spacers, load cell), each from its own energy law.
  const cases = [
    ...['brake', 'clutch', 'throttle'].flatMap((pedal) => presetsOf(pedal).map((config) => ({ pedal, config }))),
    { pedal: 'brake', config: { ...pedals.brake.defaults, spacerMm: 12 } },
    { pedal: 'brake', config: { ...pedals.brake.defaults, ptd: false, springs: 'SS', preload: 200, endStop: 24 } },
    ...validSamples('brake', 12, 7).map((config) => ({ pedal: 'brake', config })),
    ...validSamples('clutch', 6, 8).map((config) => ({ pedal: 'clutch', config })),
  ];
  for (const [i, { pedal, config }] of cases.entries()) {
    test(`${pedal} ${i}: the foot's work equals the energy stored within 0.5 %`, () => {
      const model = PEDALS[pedal].model.build(PEDALS[pedal].model.normalize(config).config);
      assert.ok(model.valid, model.reason);
      const steps = 2000;
      let work = 0;
      let previous = model.frameAt(0, { render: false });
      for (let k = 1; k <= steps; k += 1) {
        const frame = model.frameAt((model.limitDeg * k) / steps, { render: false });
        work += ((previous.footN + frame.footN) / 2) * config.faceHeight * (frame.travelDeg - previous.travelDeg) * RAD;
        previous = frame;
      }
      const storedJ = previous.storedJ;
      assert.ok(storedJ > 0);
      assert.ok(Math.abs(work / 1000 - storedJ) <= 0.005 * storedJ, `work ${work / 1000} J, stored ${storedJ} J`);
    });
  }
});

describe('foot force', () => {
  test('rises with the travel for every brake and throttle that the model calls valid', () => {
    let valid = 0;
    const configs = [
      ...['brake', 'throttle'].flatMap((pedal) => [...presetsOf(pedal), ...sampledConfigs(pedal, 40, 11)]
        .map((config) => ({ pedal, config }))),
    ];
    for (const { pedal, config } of configs) {
      const answer = solve(pedal, { config });
      if (!answer.validGeometry) continue;
      valid += 1;
      answer.frames.slice(1).forEach((frame, i) => {
        assert.ok(frame.footKgf > answer.frames[i].footKgf,
          `${pedal} ${JSON.stringify(answer.config)}: ${frame.footKgf} kgf at ${frame.travelDeg}° after ${answer.frames[i].footKgf}`);
      });
    }
    assert.ok(valid >= configs.length / 2, `only ${valid} of ${configs.length} sampled setups are valid`);
  });

  test('the clutch peaks at its bite point and falls after it, and never stops pushing back', () => {
    const answer = solve('clutch', { config: pedals.clutch.defaults });
    const { peak } = answer.summary;
    const footKgf = answer.frames.map((frame) => frame.footKgf);
    assert.ok(peak.travelDeg > 3 && peak.travelDeg < answer.travel.limitDeg - 3);
    assert.ok(Math.abs(peak.footKgf - Math.max(...footKgf)) < 0.01);
    assert.ok(footKgf.at(-1) < 0.9 * peak.footKgf, 'the force drops after the bite');
    assert.ok(footKgf[0] < 0.5 * peak.footKgf);
    assert.ok(Math.min(...footKgf) > 0);
  });

  test('a firmer bell-crank, more preload or a lower face asks more of the foot', () => {
    const at = (changes, travelDeg = 12) => solve('brake', {
      config: { ...pedals.brake.defaults, ...changes }, frames: 'single', travelDeg,
    }).frames[0].footKgf;
    assert.ok(at({ BJ: 40 }) > at({ BJ: 50 }));
    assert.ok(at({ preload: 120 }) > at({ preload: 60 }));
    assert.ok(at({ faceHeight: 170 }) > at({ faceHeight: 230 }));
    // Tilts turn the pedal, not the forces.
    assert.equal(at({ faceTilt: 15, overallTilt: -10 }), at({}));
  });
});

describe('stages', () => {
  // The load cell carries the springs, the pad and the spacers: until a stage engages it carries the springs'
  // force alone.
  const extraN = (frame) => frame.loadCellKgf * G - frame.springForceN;

  test('the pad gap closes where the summary says', () => {
    for (const config of [pedals.brake.defaults, { ...pedals.brake.defaults, BJ: 36, springs: 'HH', preload: 90 }]) {
      const answer = solve('brake', { config });
      const { ptdEndDeg } = answer.summary;
      assert.ok(ptdEndDeg > 2 && ptdEndDeg < answer.travel.limitDeg);
      assert.ok(answer.frames.some((frame) => frame.travelDeg === ptdEndDeg), 'a frame falls on the closing');
      for (const frame of answer.frames) {
        if (frame.travelDeg <= ptdEndDeg) assert.ok(Math.abs(extraN(frame)) < 0.01, `${frame.travelDeg}°: ${extraN(frame)} N`);
        else if (frame.travelDeg > ptdEndDeg + 0.2) assert.ok(extraN(frame) > 1, `${frame.travelDeg}°: ${extraN(frame)} N`);
      }
    }
    const without = solve('brake', { config: { ...pedals.brake.defaults, ptd: false } });
    assert.equal(without.summary.ptdEndDeg, null);
    assert.ok(without.frames.every((frame) => Math.abs(extraN(frame)) < 0.01));
    assert.equal(without.frames[0].render.padGap, undefined);
  });

  test('fitted spacers firm up where the summary says, at the force spacerOptions promised', () => {
    const base = { ...pedals.brake.defaults, ptd: false };
    const { spacerOptions } = solve('brake', { config: base }).summary;
    const option = spacerOptions.find((o) => o.lengthMm === 12);
    assert.deepEqual(option.piecesMm, [8, 3, 1]);
    const answer = solve('brake', { config: { ...base, spacerMm: 12 } });
    const firm = answer.summary.spacerFirm;
    assert.ok(Math.abs(firm.footKgf - option.footKgf) < 1e-3);
    const before = answer.frames.filter((frame) => frame.travelDeg <= firm.travelDeg);
    const after = answer.frames.filter((frame) => frame.travelDeg > firm.travelDeg + 0.2);
    assert.ok(before.every((frame) => Math.abs(extraN(frame)) < 0.01));
    assert.ok(after.length > 0 && after.every((frame) => extraN(frame) > 1));
    // Longer stacks firm up sooner and lighter; every listed stack firms up within the travel.
    for (let i = 1; i < spacerOptions.length; i += 1) assert.ok(spacerOptions[i].footKgf < spacerOptions[i - 1].footKgf);
    assert.equal(solve('brake', { config: { ...base, spacerMm: 24 } }).summary.spacerFirm.travelDeg, 0);
    assert.equal(solve('brake', { config: { ...base, spacerMm: 1 } }).summary.spacerFirm, null);
  });

  test('the blue spring of a pair is the first to be pressed solid without the pad', () => {
    const answer = solve('brake', {
      config: { ...pedals.brake.defaults, ptd: false, preload: 150, BJ: 33, rod: 80, endStop: 24 },
    });
    const overloaded = answer.frames.find((frame) => frame.flags.springOverload);
    assert.ok(overloaded, 'the pair binds within the travel');
    assert.ok(Math.abs(overloaded.springForceN - 400) < 25, `${overloaded.springForceN} N`);
    assert.equal(overloaded.flags.springSafe, false);
    assert.equal(answer.frames[0].flags.springOverload, false);
  });
});

describe('geometry', () => {
  test('an impossible linkage is not valid and says why', () => {
    const cases = [
      { pedal: 'brake', config: { rod: 55, BJ: 30 }, reason: /tie-rod \(55\.0 mm\) can't reach/ },
      { pedal: 'brake', config: { rod: 115, BJ: 30 }, reason: /./ },
      { pedal: 'clutch', config: { rod: 100 }, reason: /no longer push the pedal back up/ },
      { pedal: 'clutch', config: { rod: 110 }, reason: /comes off its seat/ },
    ];
    for (const { pedal, config, reason } of cases) {
      const answer = solve(pedal, { config: { ...pedals[pedal].defaults, ...config } });
      assert.equal(answer.validGeometry, false, JSON.stringify(config));
      assert.match(answer.reason, reason);
      assert.deepEqual(answer.frames, []);
      assert.equal(answer.summary, null);
      assert.equal(answer.chart.allPath, '');
      assert.deepEqual(answer.travel.sliderGradient, [{ fromDeg: 0, toDeg: pedals[pedal].chart.xMaxDeg, zone: 'beyond' }]);
    }
  });

  test('sliderReach marks the span of a linkage slider that works', () => {
    const answer = solve('brake', { config: pedals.brake.defaults });
    const { rod, BJ } = answer.sliderReach;
    assert.ok(rod.min > pedals.brake.sliders.rod.min && rod.max < pedals.brake.sliders.rod.max, JSON.stringify(rod));
    for (const [field, value, valid] of [['rod', rod.min, true], ['rod', rod.max, true], ['rod', rod.min - 0.5, false],
      ['rod', rod.max + 0.5, false], ['BJ', BJ.min, true], ['BJ', BJ.max, true]]) {
      const probe = solve('brake', { config: { ...pedals.brake.defaults, [field]: value } });
      assert.equal(probe.validGeometry, valid, `${field} ${value}`);
    }
    assert.deepEqual(answer.sliderReach.faceTilt, { min: -20, max: 20 });
    assert.deepEqual(answer.sliderReach.preload, {
      min: Math.ceil(answer.summary.minMeasuredPreloadN * 10) / 10, max: Math.floor(answer.summary.maxPreloadN * 10) / 10,
    });
    // The reach's ends are preloads the brake takes as they are.
    for (const preload of Object.values(answer.sliderReach.preload)) {
      const probe = solve('brake', { config: pedals.brake.defaults, edit: { type: 'set', field: 'preload', value: preload } });
      assert.equal(probe.config.preload, preload);
      assert.equal(probe.editResult.message, null);
    }
  });
});

describe('brake correction', () => {
  const brakes = [...presetsOf('brake'), ...sampledConfigs('brake', 30, 21)];
  test('maps load-cell force to a strictly increasing foot force over the reach, from the preload at rest', () => {
    let answered = 0;
    for (const config of brakes) {
      const solved = solve('brake', { config });
      if (!solved.validGeometry) continue;
      answered += 1;
      const table = correction({ config });
      const { footKgf, loadCellKgf, rest, reach } = table;
      assert.ok(footKgf.length >= 2 && footKgf.every((kgf, i) => i === 0 || kgf > footKgf[i - 1]));
      assert.ok(Math.abs(rest.loadCellKgf - table.config.preload / G) < 1e-5);
      assert.equal(loadCellKgf.start, rest.loadCellKgf);
      assert.ok(loadCellKgf.step > 0);
      assert.equal(footKgf[0], rest.footKgf);
      assert.ok(Math.abs(loadCellKgf.start + (footKgf.length - 1) * loadCellKgf.step - reach.loadCellMaxKgf) < 1e-3);
      assert.equal(footKgf.at(-1), reach.footMaxKgf);
      assert.ok(reach.footMaxKgf <= 199.001);
      // The table agrees with the solved pedal: a frame's sensor force reads back its foot force.
      const interpolate = (cellKgf) => {
        const p = (cellKgf - loadCellKgf.start) / loadCellKgf.step;
        const i = Math.min(footKgf.length - 2, Math.max(0, Math.floor(p)));
        return footKgf[i] + (footKgf[i + 1] - footKgf[i]) * (p - i);
      };
      for (const frame of solved.frames.filter((f) => f.footKgf < reach.footMaxKgf).filter((_, i) => i % 8 === 0)) {
        assert.ok(Math.abs(interpolate(frame.loadCellKgf) - frame.footKgf) <= 0.01 * frame.footKgf + 0.05,
          `${frame.loadCellKgf} kg: ${interpolate(frame.loadCellKgf)} vs ${frame.footKgf} kgf`);
      }
    }
    assert.ok(answered >= brakes.length / 2);
  });

  test('the standard setup suggests its range from where the pad gap closes to maxFoot', () => {
    const table = correction({ config: pedals.brake.defaults });
    const solved = solve('brake', { config: pedals.brake.defaults });
    const atClose = solved.frames.find((frame) => frame.travelDeg === solved.summary.ptdEndDeg);
    assert.ok(Math.abs(table.suggestedRange.zeroFootKgf - atClose.footKgf) < 1e-3);
    assert.equal(table.suggestedRange.fullFootKgf, pedals.brake.defaults.maxFoot);
    assert.match(table.tableId, /^[0-9a-f]{8}$/);
    // The id names the build: the same build gives the same id, another build another.
    assert.equal(correction({ config: { ...pedals.brake.defaults, faceTilt: 12, maxFoot: 90 } }).tableId, table.tableId);
    assert.notEqual(correction({ config: { ...pedals.brake.defaults, BJ: 44 } }).tableId, table.tableId);
  });
});
