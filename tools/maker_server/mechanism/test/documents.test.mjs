// The documents as the configurator's interface reads them: the description, the solve answer with its
// edits, and the refusals of malformed requests.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { meta, RequestError, solve } from '../index.mjs';

const { pedals } = meta();
const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const isTransform = (value) => Array.isArray(value) && value.length === 6 && value.every(isNumber);

describe('meta', () => {
  const SLIDERS = {
    brake: ['maxFoot', 'preload', 'rod', 'BJ', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
    clutch: ['adj', 'rod', 'preload', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
    throttle: ['adj', 'preload', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
  };
  const OPTIONS = { brake: ['springs', 'ptd', 'tieRodFitted'], clutch: ['spring', 'profile'], throttle: [] };

  test('describes the model, its pacing and the three pedals', () => {
    const description = meta();
    assert.deepEqual(Object.keys(description), ['modelVersion', 'pacing', 'pedals']);
    assert.equal(typeof description.modelVersion, 'string');
    assert.ok(isNumber(description.pacing.minSolveIntervalMs) && description.pacing.minSolveIntervalMs >= 0);
    assert.deepEqual(Object.keys(description.pedals).sort(), ['brake', 'clutch', 'throttle']);
  });

  for (const pedal of ['brake', 'clutch', 'throttle']) {
    test(`${pedal}: sliders, options, presets, tune actions and chart as the page reads them`, () => {
      const p = pedals[pedal];
      assert.deepEqual(Object.keys(p).slice(0, 7), ['defaults', 'sliders', 'options', 'presets', 'tuneActions', 'tuneHint', 'chart']);
      assert.deepEqual(Object.keys(p.sliders), SLIDERS[pedal]);
      for (const [field, slider] of Object.entries(p.sliders)) {
        assert.equal(typeof slider.label, 'string');
        assert.equal(typeof slider.hint, 'string');
        assert.equal(typeof slider.unit, 'string');
        assert.ok(isNumber(slider.min) && isNumber(slider.max) && slider.min < slider.max && slider.step > 0, field);
        if (slider.warnBelow !== undefined) assert.ok(isNumber(slider.warnBelow));
        assert.ok(p.defaults[field] >= slider.min && p.defaults[field] <= slider.max, field);
      }
      assert.deepEqual(Object.keys(p.options), OPTIONS[pedal]);
      for (const [field, option] of Object.entries(p.options)) {
        assert.equal(typeof option.label, 'string');
        assert.equal(typeof option.hint, 'string');
        assert.ok(option.values.every((v) => typeof v.label === 'string' && ['string', 'boolean'].includes(typeof v.value)));
        assert.ok(option.values.some((v) => v.value === p.defaults[field]), field);
      }
      assert.ok(p.presets.length >= 2);
      for (const preset of p.presets) {
        assert.equal(typeof preset.id, 'string');
        assert.equal(typeof preset.label, 'string');
        assert.deepEqual(Object.keys(preset.config), Object.keys(p.defaults));
        assert.ok(solve(pedal, { config: preset.config }).validGeometry, preset.id);
      }
      assert.ok(p.tuneActions.length > 0 && p.tuneActions.every((a) => typeof a.id === 'string' && typeof a.label === 'string'));
      assert.equal(typeof p.tuneHint, 'string');
      assert.ok(p.chart.xMaxDeg >= p.sliders.endStop.max);
      assert.equal(p.chart.yTicksKgf[0], 0);
      assert.ok(p.chart.yTicksKgf.every((tick, i) => i === 0 || tick > p.chart.yTicksKgf[i - 1]));
      assert.ok(solve(pedal, { config: p.defaults }).validGeometry);
    });
  }

  test('the brake configuration holds the fields of a brake setup with their types', () => {
    const { defaults, options } = pedals.brake;
    for (const field of ['BJ', 'rod', 'faceHeight', 'faceTilt', 'overallTilt', 'preload', 'maxFoot', 'endStop', 'spacerMm']) {
      assert.ok(isNumber(defaults[field]), field);
    }
    assert.equal(defaults.springs, 'HS');
    assert.equal(typeof defaults.ptd, 'boolean');
    assert.equal(typeof defaults.tieRodFitted, 'boolean');
    assert.deepEqual(options.springs.values.map((v) => [v.value, v.label]), [['HS', 'Red + Blue'], ['HH', 'Red + Red'], ['SS', 'Blue + Blue']]);
    assert.deepEqual(pedals.clutch.tuneActions.map((a) => a.id), ['biteUp', 'biteDown']);
  });
});

describe('solve answer', () => {
  const PARTS = {
    brake: { moving: ['arm', 'face', 'tieRod', 'bellCrank', 'plunger', 'spring1', 'spring2', 'padGap', 'loadCell'], still: ['base', 'endStop'] },
    clutch: { moving: ['arm', 'face', 'tieRod', 'bellCrank', 'spring', 'returnSpring'], still: ['base', 'endStop', 'adjuster'] },
    throttle: { moving: ['arm', 'face', 'adjuster', 'spring'], still: ['base', 'endStop'] },
  };
  for (const pedal of ['brake', 'clutch', 'throttle']) {
    test(`${pedal}: members, frames, transforms, travel, chart and reach`, () => {
      const answer = solve(pedal, { config: pedals[pedal].defaults });
      assert.deepEqual(Object.keys(answer), ['config', 'modelVersion', 'validGeometry', 'frames', 'staticRender', 'travel',
        'chart', 'summary', 'sliderReach', 'editResult']);
      assert.deepEqual(answer.config, pedals[pedal].defaults);
      assert.equal(answer.modelVersion, meta().modelVersion);
      assert.equal(answer.editResult, null);
      const { frames, travel } = answer;
      assert.ok(frames.length >= 40 && frames.length <= 130);
      assert.equal(frames[0].travelDeg, 0);
      assert.equal(frames.at(-1).travelDeg, travel.limitDeg);
      assert.ok(frames.every((frame, i) => i === 0 || frame.travelDeg > frames[i - 1].travelDeg));
      for (const frame of frames) {
        for (const member of ['travelDeg', 'footKgf', 'springForceN', 'compressionMm']) assert.ok(isNumber(frame[member]), member);
        assert.deepEqual(Object.keys(frame.flags), ['validGeometry', 'clearanceSafe', 'atMechanicalLimit', 'springSafe',
          'loadCellSafe', 'springOverload']);
        assert.ok(Object.values(frame.flags).every((flag) => typeof flag === 'boolean'));
        assert.deepEqual(Object.keys(frame.render), PARTS[pedal].moving);
        assert.ok(Object.values(frame.render).every(isTransform));
      }
      assert.equal(frames.at(-1).flags.atMechanicalLimit, true);
      assert.equal(frames[0].flags.atMechanicalLimit, false);
      if (pedal === 'brake') assert.ok(frames.every((frame) => isNumber(frame.loadCellKgf) && isNumber(frame.clearanceMm)));
      assert.deepEqual(Object.keys(answer.staticRender), PARTS[pedal].still);
      assert.ok(Object.values(answer.staticRender).every(isTransform));
      assert.equal(travel.footRadiusMm, pedals[pedal].defaults.faceHeight);
      assert.deepEqual(travel.sliderGradient.at(-1), { fromDeg: travel.limitDeg, toDeg: pedals[pedal].chart.xMaxDeg, zone: 'beyond' });
      assert.equal(travel.sliderGradient[0].fromDeg, 0);
      for (const path of Object.values(answer.chart)) assert.match(path, /^(M[\d.]+ [\d.]+( L[\d.]+ [\d.]+)*( |$))*$/);
      assert.ok(answer.chart.allPath.startsWith('M58.00 '));
      assert.deepEqual(Object.keys(answer.sliderReach), Object.keys(pedals[pedal].sliders));
      for (const [field, reach] of Object.entries(answer.sliderReach)) {
        const { min, max } = pedals[pedal].sliders[field];
        assert.ok(reach.min >= min && reach.max <= max && reach.min <= reach.max, field);
        assert.ok(answer.config[field] >= reach.min && answer.config[field] <= reach.max, field);
      }
    });
  }

  test('the drawing stretches springs and moves with the travel and the overall tilt', () => {
    const answer = solve('throttle', { config: pedals.throttle.defaults });
    const stretch = (m) => Math.hypot(m[0], m[1]);
    assert.ok(stretch(answer.frames.at(-1).render.spring) < stretch(answer.frames[0].render.spring), 'the spring shortens');
    assert.ok(Math.abs(Math.hypot(...answer.frames[0].render.arm.slice(0, 2)) - 1) < 1e-4, 'the arm keeps its size');
    // Pressing turns the arm clockwise on screen (toward the front); a positive overall tilt turns the whole
    // pedal counter-clockwise.
    const angle = (m) => Math.atan2(m[1], m[0]);
    assert.ok(angle(answer.frames.at(-1).render.arm) > angle(answer.frames[0].render.arm));
    const tilted = solve('throttle', { config: { ...pedals.throttle.defaults, overallTilt: 10 } });
    assert.ok(Math.abs(angle(tilted.staticRender.base) + (10 * Math.PI) / 180) < 1e-4);
  });

  // A local point of a part's artwork in the drawing.
  const place = (m, [x, y]) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  const near = (a, b, what, tolerance = 0.05) => assert.ok(Math.hypot(a[0] - b[0], a[1] - b[1]) < tolerance,
    `${what}: ${a} vs ${b}`);

  test('the parts meet at their pins in every frame, as the drawing descriptions place them', () => {
    for (const tilt of [0, 12]) {
      const brake = solve('brake', { config: { ...pedals.brake.defaults, overallTilt: tilt, BJ: 50 } });
      for (const { render: r } of brake.frames.filter((_, i) => i % 6 === 0)) {
        near(place(r.arm, [80, 0]), place(r.tieRod, [0, 0]), 'arm eye and tie-rod');
        near(place(r.tieRod, [100, 0]), place(r.bellCrank, [50, 0]), 'tie-rod and bell-crank pin');
        near(place(r.bellCrank, [35.64, 18.16]), place(r.plunger, [0, 0]), 'bell-crank and cartridge eye');
        near(place(r.arm, [200, 0]), place(r.face, [0, 0]), 'arm and face');
        near(place(brake.staticRender.base, [120, -30]), place(r.bellCrank, [0, 0]), 'bell-crank pivot');
        near(place(brake.staticRender.base, [206.5, 12.1]), place(r.loadCell, [0, 0]), 'load cell pin');
        near(place(r.spring2, [45, 0]), place(r.loadCell, [11, 0]), 'springs and cup', 0.3);
      }
      const direct = solve('brake', { config: { ...pedals.brake.defaults, overallTilt: tilt, tieRodFitted: false } });
      for (const { render: r } of direct.frames.filter((_, i) => i % 6 === 0)) {
        assert.equal(r.tieRod, undefined);
        assert.equal(r.bellCrank, undefined);
        near(place(r.arm, [70, 0]), place(r.plunger, [0, 0]), 'direct eye and cartridge');
        near(place(direct.staticRender.base, [128.2, -23.6]), place(r.loadCell, [0, 0]), 'direct mount');
      }
      const clutch = solve('clutch', { config: { ...pedals.clutch.defaults, overallTilt: tilt } });
      for (const { render: r } of clutch.frames.filter((_, i) => i % 6 === 0)) {
        near(place(r.arm, [80, 0]), place(r.tieRod, [0, 0]), 'arm eye and tie-rod');
        near(place(r.tieRod, [100, 0]), place(r.bellCrank, [40, 0]), 'tie-rod and rocker pin');
        near(place(r.bellCrank, [-4.862, 27.575]), place(r.spring, [80, 0]), 'rocker and spring eye');
        near(place(clutch.staticRender.adjuster, [0, 0]), place(r.spring, [0, 0]), 'spring anchor');
        near(place(r.arm, [40, 0]), place(r.returnSpring, [60, 0]), 'return spring eye');
      }
      const throttle = solve('throttle', { config: { ...pedals.throttle.defaults, overallTilt: tilt } });
      for (const { render: r } of throttle.frames.filter((_, i) => i % 6 === 0)) {
        near(place(r.arm, [55, 0]), place(r.adjuster, [0, 0]), 'spring block');
        near(place(r.spring, [90, 0]), place(r.adjuster, [0, 0]), 'spring and block');
        near(place(throttle.staticRender.base, [90.1, -22.9]), place(r.spring, [0, 0]), 'spring mount');
      }
    }
  });

  test('any configuration within the sliders, edited or not, gets an answer with finite numbers', () => {
    let seed = 12345;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const pick = (list) => list[Math.floor(next() * list.length)];
    for (let k = 0; k < 150; k += 1) {
      const pedal = pick(['brake', 'clutch', 'throttle']);
      const p = pedals[pedal];
      const config = { ...p.defaults };
      for (const [field, { min, max }] of Object.entries(p.sliders)) config[field] = pick([min, max, min + next() * (max - min)]);
      for (const [field, { values }] of Object.entries(p.options)) config[field] = pick(values).value;
      if (pedal === 'brake') config.spacerMm = pick([0, 24, next() * 24]);
      const body = { config };
      if (k % 3 === 1) body.edit = { type: 'tune', action: pick(p.tuneActions).id, ...(pedal === 'clutch' && { phase: pick([null, 'tieRod']) }) };
      if (k % 3 === 2) Object.assign(body, { frames: 'single', travelDeg: next() * p.chart.xMaxDeg });
      const answer = solve(pedal, body);
      JSON.stringify(answer, (key, value) => {
        assert.ok(typeof value !== 'number' || Number.isFinite(value), `${pedal} ${key} in ${JSON.stringify(body)}`);
        return value;
      });
      assert.ok(answer.frames.every((frame) => isNumber(frame.footKgf) && isNumber(frame.springForceN)));
    }
  });

  test('a single frame is the one at the travel asked, and the same as in the sweep', () => {
    const full = solve('brake', { config: pedals.brake.defaults });
    const single = solve('brake', { config: pedals.brake.defaults, frames: 'single', travelDeg: 10 });
    assert.equal(single.frames.length, 1);
    assert.deepEqual(single.frames[0], full.frames.find((frame) => frame.travelDeg === 10));
    assert.deepEqual(single.summary, full.summary);
    const beyond = solve('brake', { config: pedals.brake.defaults, frames: 'single', travelDeg: 24 });
    assert.equal(beyond.frames[0].travelDeg, beyond.travel.limitDeg);
  });
});

describe('edits', () => {
  const brake = pedals.brake.defaults;

  test('"set" changes one field, and says so when the pedal cannot take the value as it is', () => {
    const set = (field, value, config = brake) => solve('brake', { config, edit: { type: 'set', field, value } });
    const leverage = set('BJ', 40);
    assert.equal(leverage.config.BJ, 40);
    assert.deepEqual(leverage.editResult, { message: null, changed: true, nextPhase: null });
    assert.equal(set('BJ', 45).editResult.changed, false);
    assert.equal(set('springs', 'SS').config.springs, 'SS');
    assert.equal(set('spacerMm', 9).config.spacerMm, 9);
    const loose = set('preload', 0);
    assert.equal(loose.config.preload, Math.ceil(loose.summary.minMeasuredPreloadN * 10) / 10);
    assert.match(loose.editResult.message, /preloaded at least .* N: preload set to/);
    assert.equal(loose.editResult.changed, true);
    // Sent back as it came, the clamped preload stays and says nothing more.
    const again = set('maxFoot', 100, loose.config);
    assert.equal(again.config.preload, loose.config.preload);
    assert.equal(again.editResult.message, null);
    const broken = set('rod', 55);
    assert.equal(broken.validGeometry, false);
    assert.equal(broken.config.rod, 55);
  });

  test('"tune" makes the brake firmer or softer one hole at a time, up to the end of the bell-crank\'s reach', () => {
    let config = brake;
    const firmer = solve('brake', { config, edit: { type: 'tune', action: 'firmer' } });
    assert.equal(firmer.config.BJ, 42.5);
    assert.equal(firmer.editResult.changed, true);
    assert.match(firmer.editResult.message, /45\.00 → 42\.50 mm: firmer/);
    assert.ok(firmer.frames.at(-1).footKgf > solve('brake', { config }).frames.at(-1).footKgf);
    let answer = firmer;
    for (let i = 0; i < 12 && answer.editResult.changed; i += 1) {
      config = answer.config;
      answer = solve('brake', { config, edit: { type: 'tune', action: 'softer' } });
    }
    assert.equal(answer.editResult.changed, false);
    assert.equal(answer.config.BJ, answer.sliderReach.BJ.max);
    assert.match(answer.editResult.message, /softest/);
    const direct = solve('brake', { config: { ...brake, tieRodFitted: false }, edit: { type: 'tune', action: 'firmer' } });
    assert.equal(direct.editResult.changed, false);
    assert.match(direct.editResult.message, /tie-rod removed/);
    const heavier = solve('throttle', { config: pedals.throttle.defaults, edit: { type: 'tune', action: 'heavier' } });
    assert.equal(heavier.config.preload, pedals.throttle.defaults.preload + 5);
  });

  test('the clutch\'s bite point moves a degree per press, with the adjuster and then the tie-rod', () => {
    let config = pedals.clutch.defaults;
    let phase = null;
    let peak = solve('clutch', { config }).summary.peak.travelDeg;
    const phases = [];
    for (let press = 0; press < 5; press += 1) {
      const answer = solve('clutch', { config, edit: { type: 'tune', action: 'biteDown', phase } });
      if (!answer.editResult.changed) {
        assert.match(answer.editResult.message, /can't move further down/);
        assert.deepEqual(answer.config, config);
        break;
      }
      const moved = answer.summary.peak.travelDeg - peak;
      assert.ok(Math.abs(moved - 1) < 0.2, `moved ${moved}°`);
      assert.match(answer.editResult.message, /^Bite point /);
      if (phase === 'tieRod') {
        assert.notEqual(answer.config.rod, config.rod, 'the tie-rod carries the move');
        assert.equal(answer.editResult.nextPhase, 'adjuster');
      } else {
        assert.equal(answer.config.rod, config.rod);
      }
      phases.push(answer.editResult.nextPhase);
      ({ config } = answer);
      phase = answer.editResult.nextPhase;
      peak = answer.summary.peak.travelDeg;
    }
    assert.ok(phases.includes('tieRod'), `phases ${phases}`);
    const up = solve('clutch', { config, edit: { type: 'tune', action: 'biteUp', phase: null } });
    assert.ok(Math.abs(up.summary.peak.travelDeg - (peak - 1)) < 0.2);
  });
});

describe('malformed requests', () => {
  const brake = pedals.brake.defaults;
  const cases = [
    ['no config', 'brake', {}, 'config'],
    ['config not an object', 'brake', { config: [1] }, 'config'],
    ['a number as text', 'brake', { config: { ...brake, BJ: '45' } }, 'config.BJ'],
    ['not a finite number', 'brake', { config: { ...brake, rod: null } }, 'config.rod'],
    ['out of the slider', 'brake', { config: { ...brake, endStop: 40 } }, 'config.endStop'],
    ['spacers too long', 'brake', { config: { ...brake, spacerMm: 30 } }, 'config.spacerMm'],
    ['an unknown option value', 'brake', { config: { ...brake, springs: 'XX' } }, 'config.springs'],
    ['a boolean as text', 'brake', { config: { ...brake, ptd: 'true' } }, 'config.ptd'],
    ['an edit of an unknown field', 'brake', { config: brake, edit: { type: 'set', field: 'colour', value: 1 } }, 'edit.field'],
    ['an edit out of range', 'clutch', { config: pedals.clutch.defaults, edit: { type: 'set', field: 'adj', value: 99 } }, 'edit.value'],
    ['an unknown edit type', 'brake', { config: brake, edit: { type: 'move' } }, 'edit.type'],
    ['an unknown tune action', 'brake', { config: brake, edit: { type: 'tune', action: 'biteUp' } }, 'edit.action'],
    ['an unknown bite phase', 'clutch', { config: pedals.clutch.defaults, edit: { type: 'tune', action: 'biteUp', phase: 'x' } }, 'edit.phase'],
    ['frames other than single', 'brake', { config: brake, frames: 'all' }, 'frames'],
    ['a single frame without its travel', 'brake', { config: brake, frames: 'single' }, 'travelDeg'],
    ['a travel beyond the chart', 'brake', { config: brake, frames: 'single', travelDeg: 26 }, 'travelDeg'],
    ['an unknown pedal', 'handbrake', { config: brake }, 'pedal'],
  ];
  for (const [name, pedal, body, field] of cases) {
    test(`${name} is refused naming ${field}`, () => {
      assert.throws(() => solve(pedal, body), (error) => {
        assert.ok(error instanceof RequestError);
        assert.equal(error.status, 400);
        assert.equal(error.field, field);
        assert.ok(error.message.length > 10);
        return true;
      });
    });
  }

  test('missing fields take their defaults and unknown members are left out', () => {
    const answer = solve('brake', { config: { BJ: 40, colour: 'red' } });
    assert.deepEqual(answer.config, { ...brake, BJ: 40 });
  });
});
