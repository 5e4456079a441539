import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakePedal } from '../../test/fakePedal';
import { PedalSession, type SessionDeps } from './pedalSession';

let logs: string[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  logs = [];
  for (const level of ['info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
});

afterEach(() => {
  vi.useRealTimers();
});

function start(pedal = new FakePedal(), deps: Partial<SessionDeps> = {}) {
  const navigateHome = vi.fn();
  const session = new PedalSession({
    invoke: pedal.invoke,
    appVersion: async () => '1.2.3',
    hasFocus: () => true,
    isHidden: () => false,
    // A display frame every 16 ms.
    nextFrame: (callback) => {
      const timer = setTimeout(callback, 16);
      return () => clearTimeout(timer);
    },
    ...deps,
  });
  session.onReturnToSetup(navigateHome);
  session.start();
  return { session, pedal, navigateHome };
}

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

async function connected(pedal = new FakePedal(), deps: Partial<SessionDeps> = {}) {
  const started = start(pedal, deps);
  await advance(0);
  expect(started.session.getState().status).toBe('connected');
  // The live loop starts a second after the connect sequence.
  await advance(1000);
  return started;
}

describe('connecting', () => {
  it('reads the pedal, loads its active slot and names, and then polls the live values', async () => {
    const pedal = new FakePedal();
    pedal.activeCalibration = 4;
    pedal.live.raw.ch2 = 12_345_678;
    const { session } = await connected(pedal);

    const state = session.getState();
    expect(state).toMatchObject({ activeSlot: 4, loadedSlot: 4, pedalId: '00112233445566778899AABB', dirty: false });
    expect(state.profile?.config.ch1_offset).toBe(9_000_004);
    expect(state.presetNames[3]).toBe('Preset 4');
    expect(state.compatibility).toEqual({ verdict: 'compatible' });
    expect(logs).toContain('[Telemetry] Pedal 00112233445566778899AABB: firmware 1.2.0 (sim)');
    expect(logs).toContain('[Telemetry] Telemetry loop initialized successfully.');
    // The first reading is shown at the display frame after its answer.
    expect(session.getLive().received).toBe(false);
    await advance(16);
    expect(session.getLive()).toMatchObject({ received: true, raw: { ch2: 12_345_678 } });
  });

  it.each([
    {
      name: 'no version report',
      firmware: null,
      verdict: { verdict: 'compatible' },
      line: '[Telemetry] Pedal 00112233445566778899AABB: firmware 1.0.0 (no version report)',
    },
    {
      name: 'firmware 0.9.0',
      firmware: { major: 0, minor: 9, patch: 0, minAppMajor: 1, minAppMinor: 0 },
      verdict: { verdict: 'updateFirmware', firmware: '0.9.0', required: '1.0.0' },
      line: "[Telemetry] This app and firmware 0.9.0 don't work together: update the firmware.",
    },
    {
      name: 'firmware that needs configurator 1.5',
      firmware: { major: 1, minor: 4, patch: 0, minAppMajor: 1, minAppMinor: 5 },
      verdict: { verdict: 'updateApp', app: '1.2.3', required: '1.5' },
      line: "[Telemetry] This app and firmware 1.4.0 don't work together: update the app.",
    },
  ])('judges compatibility for $name', async ({ firmware, verdict, line }) => {
    const pedal = new FakePedal();
    pedal.firmware = firmware && { ...pedal.firmware!, ...firmware };
    const { session } = await connected(pedal);

    expect(session.getState().compatibility).toEqual(verdict);
    expect(logs).toContain(line);
    const compatible = verdict.verdict === 'compatible';
    expect(session.getState().profile !== null).toBe(compatible);
    // An incompatible pedal is only watched for its presence, never polled or written.
    await advance(3000);
    expect(pedal.count('read_live_values') > 0).toBe(compatible);
    expect(pedal.count('scan_for_devices') > 0).toBe(!compatible);
  });

  it('loses an incompatible pedal when it leaves the bus', async () => {
    const pedal = new FakePedal();
    pedal.firmware = { ...pedal.firmware!, major: 0, minor: 9 };
    const { session } = await connected(pedal);
    pedal.present = false;
    await advance(1000);
    expect(session.getState()).toMatchObject({ status: 'disconnected', firmware: null, compatibility: null });
  });

  it('retries the connect sequence every second while the pedal does not answer it', async () => {
    const pedal = new FakePedal();
    pedal.failures.set('read_firmware_info', 'Failed to read firmware');
    const { session } = start(pedal);
    await advance(3500);
    expect(session.getState().status).toBe('connecting');
    expect(pedal.count('connect_device')).toBe(4);
    expect(logs.filter((line) => line.startsWith("[Telemetry] The pedal didn't answer the connect sequence"))).toHaveLength(1);

    pedal.failures.delete('read_firmware_info');
    await advance(1000);
    expect(session.getState().status).toBe('connected');
  });

  it('sets the active curve to the active profile once per session', async () => {
    const pedal = new FakePedal();
    pedal.activeCalibration = 3;
    pedal.activeCurve = 0;
    await connected(pedal);
    expect(pedal.calls.filter((call) => call.cmd === 'set_active_preset')).toEqual([{ cmd: 'set_active_preset', args: { slotId: 3 } }]);
    expect(logs).toContain('[Telemetry] Initial profile sync: the active curve slot is 0, setting it to preset 3');
  });
});

describe('the live loop', () => {
  it.each([
    { name: '1.5 s of errors', error: 'Failed to read input report', ms: 1500, status: 'connected' },
    { name: '2 s of errors', error: 'Failed to read input report', ms: 2000, status: 'disconnected' },
    { name: '10 s of "No data received"', error: 'No data received within 50 ms', ms: 10000, status: 'connected' },
  ])('rides out $name or loses the pedal', async ({ error, ms, status }) => {
    const { session, pedal } = await connected();
    pedal.failures.set('read_live_values', error);
    // The first failing poll starts the row; each later one is a frame (16 ms) after the one before.
    await advance(ms + 16);
    pedal.failures.delete('read_live_values');
    await advance(20);
    expect(session.getState().status).toBe(status);
  });

  it('after a loss tries again every 5 s and returns to Setup after 60 s unless the pedal came back', async () => {
    const { session, pedal, navigateHome } = await connected();
    pedal.present = false;
    await advance(2100);
    expect(session.getState().status).toBe('disconnected');
    expect(session.getLive().gamepad).toEqual({ axis_1: 0, axis_2: 0, axis_3: 0 });
    const attempts = pedal.count('connect_device');
    await advance(5000);
    expect(pedal.count('connect_device')).toBe(attempts + 1);

    await advance(55100);
    expect(navigateHome).toHaveBeenCalledTimes(1);

    // Back before the next 60 s are up: no second return.
    navigateHome.mockClear();
    await advance(5000);
    pedal.present = true;
    await advance(60000);
    expect(session.getState().status).toBe('connected');
    expect(navigateHome).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'in focus, every display frame', focus: true, hidden: false, rate: 10, polls: [170, 190] },
    { name: 'out of focus at 30 Hz', focus: false, hidden: false, rate: 30, polls: [85, 92] },
    { name: 'out of focus at the default 10 Hz', focus: false, hidden: false, rate: 10, polls: [28, 31] },
    { name: 'out of focus at "Full"', focus: false, hidden: false, rate: 0, polls: [170, 190] },
    { name: 'while hidden, once a second', focus: true, hidden: true, rate: 10, polls: [3, 3] },
    { name: 'while hidden out of focus, once a second', focus: false, hidden: true, rate: 30, polls: [3, 3] },
  ])('polls $name', async ({ focus, hidden, rate, polls: [low, high] }) => {
    // A hidden page gets no display frames at all.
    const nextFrame = hidden ? () => () => undefined : undefined;
    const { pedal } = await connected(new FakePedal(), {
      hasFocus: () => focus,
      isHidden: () => hidden,
      backgroundRate: () => rate,
      ...(nextFrame ? { nextFrame } : {}),
    });
    const before = pedal.count('read_live_values');
    await advance(3000);
    const polls = pedal.count('read_live_values') - before;
    expect(polls).toBeGreaterThanOrEqual(low!);
    expect(polls).toBeLessThanOrEqual(high!);
  });

  it('updates the view at most once per 16 ms', async () => {
    const { session } = await connected(new FakePedal(), {
      nextFrame: (callback) => {
        const timer = setTimeout(callback, 4);
        return () => clearTimeout(timer);
      },
    });
    const listener = vi.fn();
    session.subscribeLive(listener);
    await advance(160);
    expect(listener.mock.calls.length).toBeLessThanOrEqual(10);
    expect(listener.mock.calls.length).toBeGreaterThanOrEqual(8);
  });
});

// Display frames on a fixed grid (every `frameMs`, as vsync gives them, whenever they were asked for) and a
// pedal whose live reads take the given round trips in turn; records what the live loop sent and when. Each
// answer carries its read's number (from 1) as the raw ch1 reading, so that a shown value names its read.
function timedLoop(frameMs: number, roundTrips: number[]) {
  const pedal = new FakePedal();
  const polls: { sent: number; answered: number | null }[] = [];
  let inFlight = 0;
  let mostInFlight = 0;
  let pendingFrames = 0;
  pedal.gate = (cmd) => {
    if (cmd !== 'read_live_values') return;
    const poll = { sent: Date.now(), answered: null as number | null };
    polls.push(poll);
    inFlight += 1;
    mostInFlight = Math.max(mostInFlight, inFlight);
    const trip = roundTrips[(polls.length - 1) % roundTrips.length]!;
    return new Promise<void>((resolve) =>
      setTimeout(() => {
        inFlight -= 1;
        poll.answered = Date.now();
        pedal.live.raw.ch1 = polls.indexOf(poll) + 1;
        resolve();
      }, trip),
    );
  };
  const nextFrame = (callback: () => void) => {
    pendingFrames += 1;
    const timer = setTimeout(() => {
      pendingFrames -= 1;
      callback();
    }, frameMs - (Date.now() % frameMs));
    return () => {
      pendingFrames -= 1;
      clearTimeout(timer);
    };
  };
  return {
    pedal,
    nextFrame,
    polls,
    mostInFlight: () => mostInFlight,
    pendingFrames: () => pendingFrames,
  };
}

describe('the live loop against display frames', () => {
  const frameOf = (time: number, frameMs: number) => Math.floor(time / frameMs);

  it.each([
    { name: 'answers well within a frame', frameMs: 16, trips: [4], fresh: true },
    { name: 'answers late in the frame', frameMs: 16, trips: [9, 14, 3], fresh: true },
    { name: 'answers past the next frame now and then', frameMs: 16, trips: [9, 21, 5, 27, 12], fresh: false },
    { name: 'answers slower than the frames', frameMs: 7, trips: [9, 11], fresh: false },
    { name: 'a 144 Hz display and quick answers', frameMs: 7, trips: [2, 5], fresh: true },
  ])('$name: one read in flight, one per frame, the next sent as soon as both allow', async (row) => {
    const loop = timedLoop(row.frameMs, row.trips);
    const { session } = await connected(loop.pedal, { nextFrame: loop.nextFrame });
    const shown: { at: number; poll: number }[] = [];
    session.subscribeLive(() => shown.push({ at: Date.now(), poll: session.getLive().raw.ch1 }));
    const from = loop.polls.length;
    await advance(1000);
    const polls = loop.polls.slice(from).filter((poll) => poll.answered !== null);
    expect(polls.length).toBeGreaterThan(40);
    expect(loop.mostInFlight()).toBe(1);

    for (let i = 1; i < polls.length; i++) {
      const before = polls[i - 1]!;
      const poll = polls[i]!;
      // Never two reads within one frame.
      expect(frameOf(poll.sent, row.frameMs)).toBeGreaterThan(frameOf(before.sent, row.frameMs));
      // And no waiting beyond the answer and the frame after the previous read.
      const nextFrameStart = (frameOf(before.sent, row.frameMs) + 1) * row.frameMs;
      expect(poll.sent).toBe(Math.max(before.answered!, nextFrameStart));
    }

    // The view changes only at frames, at most once per 16 ms, and each time to the newest answer there is.
    expect(shown.length).toBeGreaterThan(20);
    const everyFrameAllowed = Math.ceil(16 / row.frameMs) * row.frameMs;
    for (let i = 0; i < shown.length; i++) {
      const { at, poll } = shown[i]!;
      expect(at % row.frameMs).toBe(0);
      // (An answer at the very time of a frame may come before or after it.)
      const answeredBy = (time: number, orAt: boolean) =>
        loop.polls.filter((read) => read.answered !== null && (read.answered < time || (orAt && read.answered === time))).length;
      expect(poll).toBeGreaterThanOrEqual(answeredBy(at, false));
      expect(poll).toBeLessThanOrEqual(answeredBy(at, true));
      if (i === 0) continue;
      const gap = at - shown[i - 1]!.at;
      expect(gap).toBeGreaterThanOrEqual(16);
      if (row.fresh) {
        // Every frame the 16 ms allow brings a new reading, read at most one frame (and 2 ms) before.
        expect(gap).toBe(everyFrameAllowed);
        expect(at - loop.polls[poll - 1]!.sent).toBeLessThanOrEqual(row.frameMs + 2);
      }
    }
  });

  it.each([
    { name: 'while a read is in flight', frameMs: 16, trips: [10], at: 3 },
    { name: 'while the next read waits for its frame', frameMs: 16, trips: [4], at: 10 },
    { name: 'while a late answer is due', frameMs: 16, trips: [25], at: 20 },
  ])('stops $name and leaves no frame or read behind', async ({ frameMs, trips, at }) => {
    const loop = timedLoop(frameMs, trips);
    const { session } = await connected(loop.pedal, { nextFrame: loop.nextFrame });
    // Stop `at` ms after a read went out.
    const from = loop.polls.length;
    const reached = () => loop.polls.length > from && Date.now() - loop.polls.at(-1)!.sent === at;
    for (let ms = 0; ms < 200 && !reached(); ms++) await advance(1);
    expect(reached()).toBe(true);
    session.stop();
    const count = loop.polls.length;
    await advance(1000);
    expect(loop.polls.length).toBe(count);
    expect(loop.pendingFrames()).toBe(0);
  });
});

describe('generations and tickets', () => {
  it('ignores the answers of a session that was stopped meanwhile', async () => {
    const pedal = new FakePedal();
    let release!: () => void;
    pedal.gate = (cmd) => (cmd === 'read_firmware_info' ? new Promise<void>((resolve) => (release = resolve)) : undefined);
    const { session } = start(pedal);
    await advance(0);
    session.stop();
    release();
    await advance(5000);
    expect(session.getState().status).toBe('connecting');
    expect(session.getState().profile).toBeNull();
    expect(pedal.count('read_live_values')).toBe(0);
  });

  it('drops a load that a newer load overtook, and swallows its failure', async () => {
    const { session, pedal } = await connected();
    let release!: () => void;
    pedal.gate = (cmd, args) =>
      cmd === 'read_calibration' && args.slot === 2 ? new Promise<void>((resolve) => (release = resolve)) : undefined;
    const older = session.loadPreset(2);
    await advance(0);
    await session.loadPreset(3);
    pedal.failures.set('read_curve', (args) => (args.slot === 2 ? 'Timed out' : null));
    release();
    await expect(older).resolves.toBe(false);
    expect(session.getState()).toMatchObject({ loadedSlot: 3, presetProblem: null });
  });

  it('drops the result of a slow load when a newer one finished first', async () => {
    const { session, pedal } = await connected();
    let release!: () => void;
    pedal.gate = (cmd, args) => (cmd === 'read_curve' && args.slot === 2 ? new Promise<void>((resolve) => (release = resolve)) : undefined);
    const older = session.loadPreset(2);
    await advance(0);
    await session.loadPreset(5);
    release();
    await older;
    expect(session.getState().loadedSlot).toBe(5);
    expect(logs).toContain('[Telemetry] Dropped preset 2: a newer load started meanwhile.');
  });
});

describe('editing and applying', () => {
  it('refuses a profile the pedal would not take before anything is written', async () => {
    const { session, pedal } = await connected();
    session.setChannelValue(0, 'scale', 0);
    const writes = () => pedal.calls.filter((call) => call.cmd.startsWith('write_') || call.cmd.startsWith('set_')).length;
    const before = writes();

    await expect(session.apply()).resolves.toBe(false);
    expect(writes()).toBe(before);
    expect(session.getState()).toMatchObject({
      saveStatus: 'error',
      applyProblem: 'Clutch: the end point (100 %) must be above the start point (0 %). Nothing was written to the pedal.',
    });
  });

  it('writes, reads back and reports the profile applied', async () => {
    const { session, pedal } = await connected();
    session.setChannelValue(2, 'offset', 9_100_000.4);
    expect(session.getState().dirty).toBe(true);

    const applying = session.apply();
    expect(session.getState().saveStatus).toBe('saving');
    await advance(30);
    await expect(applying).resolves.toBe(true);
    expect(pedal.calibrations.get(1)!.ch3_offset).toBe(9_100_000);
    expect(session.getState()).toMatchObject({ saveStatus: 'saved', dirty: false });
    expect(pedal.calls.map((call) => call.cmd).filter((cmd) => cmd !== 'read_live_values').slice(-8)).toEqual([
      'write_calibration', 'write_curve', 'set_active_calibration', 'set_active_preset',
      'read_calibration', 'read_curve', 'read_active_calibration', 'read_active_curve',
    ]);
  });

  it('reports what the pedal did not keep and leaves the edits in place', async () => {
    const { session, pedal } = await connected();
    await session.loadPreset(3);
    session.setChannelValue(1, 'scale', 2_500_000);
    pedal.keepActivePreset = false;
    pedal.activeCurve = 0;
    pedal.keepCalibration = (config) => ({ ...config, ch2_scale: 1 });

    const applying = session.apply();
    await advance(30);
    await expect(applying).resolves.toBe(false);
    const message =
      "The pedal didn't keep the calibration, the active curve (it is on the linear curve) for profile 3. Your changes are still here: check them and apply again.";
    expect(session.getState()).toMatchObject({ saveStatus: 'error', applyProblem: message, lastError: message, dirty: true });
    expect(session.getState().profile!.config.ch2_scale).toBe(2_500_000);
    expect(session.getState().saved!.config.ch2_scale).toBe(1);
  });

  it('reverts to what the pedal holds', async () => {
    const { session } = await connected();
    session.setChannelValue(0, 'offset', 1);
    await session.revert();
    expect(session.getState()).toMatchObject({ dirty: false });
    expect(session.getState().profile!.config.ch1_offset).toBe(9_000_001);
  });

  it('copies another slot into the edits without touching the saved copy', async () => {
    const { session } = await connected();
    await session.copyFrom(7);
    expect(session.getState().profile!.config.ch1_offset).toBe(9_000_007);
    expect(session.getState().saved!.config.ch1_offset).toBe(9_000_001);
    expect(session.getState().dirty).toBe(true);
  });

  it.each([
    { name: 'takes the name', keep: (name: string) => name, result: true, problem: null },
    {
      name: 'keeps another name',
      keep: () => 'GT3',
      result: false,
      problem: 'The pedal kept "GT3" as P2\'s name, not "Rally".',
    },
  ])('renames a slot when the pedal $name', async ({ keep, result, problem }) => {
    const { session, pedal } = await connected();
    pedal.gate = (cmd, args) => {
      if (cmd === 'write_preset_name') args.name = keep(args.name as string);
    };
    await expect(session.rename(2, 'Rally')).resolves.toBe(result);
    expect(session.getState().presetProblem).toBe(problem);
    expect(session.getState().presetNames[1]).toBe(keep('Rally'));
  });

  it.each([
    { name: 'the same pedal', uid: '00:11:22:33:44:55:66:77:88:99:AA:BB', kept: true },
    { name: 'another pedal', uid: 'FF:11:22:33:44:55:66:77:88:99:AA:BB', kept: false },
  ])('keeps unapplied edits across a reconnect of $name only', async ({ uid, kept }) => {
    const { session, pedal } = await connected();
    session.setChannelValue(0, 'offset', 8_000_000);
    pedal.present = false;
    await advance(2100);
    pedal.present = true;
    pedal.uid = uid;
    await advance(5000);
    expect(session.getState().status).toBe('connected');
    expect(session.getState().profile!.config.ch1_offset).toBe(kept ? 8_000_000 : 9_000_001);
    expect(session.getState().dirty).toBe(kept);
  });

  it('does not touch unapplied edits while the UID of the returning pedal cannot be read', async () => {
    const { session, pedal } = await connected();
    session.setChannelValue(0, 'offset', 8_000_000);
    pedal.present = false;
    await advance(2100);
    pedal.present = true;
    pedal.failures.set('read_device_uid', 'Failed to read UID feature report: timeout');
    await advance(8000);
    expect(session.getState().status).toBe('connecting');
    expect(session.getState().profile!.config.ch1_offset).toBe(8_000_000);
  });
});

describe('pausing for the firmware flasher', () => {
  it('stops everything while paused and connects again on resume', async () => {
    const { session, pedal } = await connected();
    session.pause();
    expect(session.getState()).toMatchObject({ status: 'updating', firmware: null });
    const polls = pedal.count('read_live_values');
    pedal.present = false;
    await advance(10000);
    expect(pedal.count('read_live_values')).toBe(polls);
    expect(session.getState().status).toBe('updating');

    pedal.present = true;
    session.resume();
    await advance(0);
    expect(session.getState().status).toBe('connected');
  });
});


describe('still measurements', () => {
  it('collects a second of shown readings, and a newer measurement of a channel replaces the running one', async () => {
    const { session, pedal } = await connected();
    pedal.live.raw.ch2 = 9_200_000;
    const first = session.measureStill(['ch2', 'ch3']);
    await advance(500);
    const second = session.measureStill(['ch2']);
    await expect(first).resolves.toBeNull();
    await advance(1000);
    const results = await second;
    expect(results?.ch2).toMatchObject({ average: 9_200_000, spread: 0, tooFew: false, still: true });
    // A frame every 16 ms, and never more than one shown reading per 16 ms.
    expect(results!.ch2!.samples).toBeGreaterThanOrEqual(55);
    expect(results!.ch2!.samples).toBeLessThanOrEqual(63);
  });

  it('takes no readings while the pedal is gone', async () => {
    const { session, pedal } = await connected();
    pedal.present = false;
    const measuring = session.measureStill(['ch1']);
    await advance(1000);
    expect((await measuring)?.ch1).toMatchObject({ tooFew: true });
  });
});

describe('the brake zero', () => {
  beforeEach(() => localStorage.clear());
  const pedalId = '00112233445566778899AABB';
  const firmware = (minor: number, patch = 0) => ({ ...new FakePedal().firmware!, major: 1, minor, patch });

  it.each([
    {
      name: 'firmware 1.0.3 uses this pedal\'s stored zero as measured and never asks the pedal',
      firmware: firmware(0, 3), onPedal: 0, stored: 8_500_000,
      brake: { zero: 8_500_000, measured: true, linearization: null }, reads: 0, written: null,
    },
    {
      name: 'firmware 1.0.3 without a stored zero uses the default, not measured',
      firmware: firmware(0, 3), onPedal: 0, stored: null,
      brake: { zero: 8_793_125, measured: false, linearization: null }, reads: 0, written: null,
    },
    {
      name: 'firmware 1.1.0 reporting none moves the stored zero to the pedal and reads it back',
      firmware: firmware(1), onPedal: 0, stored: 8_500_000,
      brake: { zero: 8_500_000, measured: true }, reads: 2, written: 8_500_000,
    },
    {
      name: 'firmware 1.2.0 with a zero of its own',
      firmware: firmware(2), onPedal: 8_700_000, stored: 8_500_000,
      brake: { zero: 8_700_000, measured: true }, reads: 1, written: null,
    },
  ])('$name', async ({ firmware, onPedal, stored, brake, reads, written }) => {
    if (stored !== null) localStorage.setItem('vkt_brake_zero_by_pedal', JSON.stringify({ [pedalId]: stored }));
    const pedal = new FakePedal();
    pedal.firmware = firmware;
    pedal.brakeZero = onPedal;
    const { session } = await connected(pedal);
    expect(session.getState().brake).toMatchObject(brake);
    expect(pedal.count('read_brake_zero')).toBe(reads);
    expect(pedal.calls.find((call) => call.cmd === 'write_brake_zero')?.args.zeroRaw ?? null).toBe(written);
  });

  it('gives the zero of an older app version to the first pedal seen', async () => {
    localStorage.setItem('vkt_brake_zero', '8600000');
    const pedal = new FakePedal();
    pedal.firmware = firmware(0, 3);
    const { session } = await connected(pedal);
    expect(session.getState().brake.zero).toBe(8_600_000);
    expect(localStorage.getItem('vkt_brake_zero')).toBeNull();
    expect(JSON.parse(localStorage.getItem('vkt_brake_zero_by_pedal')!)).toEqual({ [pedalId]: 8_600_000 });
  });

  it.each([
    { name: 'stores a zero in the pedal and for this pedal', zero: 8_654_321.4, kept: null, error: null },
    { name: 'refuses a zero outside the sensor range', zero: 16_777_216, kept: null, error: "Brake zero 16777216 is outside the sensor's range" },
    { name: 'reports a pedal that kept another zero', zero: 8_654_321, kept: 8_000_000, error: 'The pedal kept brake zero 8000000 instead of 8654321' },
  ])('$name', async ({ zero, kept, error }) => {
    const { session, pedal } = await connected();
    if (kept !== null) pedal.gate = (cmd) => void (cmd === 'read_brake_zero' && (pedal.brakeZero = kept));
    const before = session.getState().brake;
    const setting = session.setBrakeZero(zero);
    if (error) {
      await expect(setting).rejects.toThrow(error);
      expect(session.getState().brake).toBe(before);
      return;
    }
    await setting;
    expect(pedal.brakeZero).toBe(8_654_321);
    expect(session.getState().brake).toMatchObject({ zero: 8_654_321, measured: true });
    expect(JSON.parse(localStorage.getItem('vkt_brake_zero_by_pedal')!)).toEqual({ [pedalId]: 8_654_321 });
  });
});

describe('the brake linearization', () => {
  const table = { enabled: true, startCounts: 40_000, stepCounts: 16_443, tableId: 0x1a2b, footCenti: [1200, 1500, 2400] };
  const firmware = (minor: number) => ({ ...new FakePedal().firmware!, major: 1, minor, patch: 0 });

  it('writes the table and keeps what the pedal read back', async () => {
    const { session, pedal } = await connected();
    await session.writeBrakeLinearization(table);
    expect(pedal.linearization).toEqual(table);
    expect(session.getState().brake.linearization).toEqual(table);
  });

  it('keeps the table the pedal changed while writing, and says it was not accepted', async () => {
    const { session, pedal } = await connected();
    const changed = { ...table, footCenti: [1200, 1500, 2300] };
    pedal.gate = (cmd) => void (cmd === 'read_brake_linearization' && (pedal.linearization = changed));
    await expect(session.writeBrakeLinearization(table)).rejects.toThrow("The pedal didn't accept the brake linearization");
    expect(session.getState().brake.linearization).toEqual(changed);
  });

  it('refuses firmware without foot force mode and leaves the brake as it was', async () => {
    const pedal = new FakePedal();
    pedal.firmware = firmware(0);
    const { session } = await connected(pedal);
    const before = session.getState().brake;
    await expect(session.writeBrakeLinearization(table)).rejects.toThrow("This pedal's firmware has no foot force mode");
    expect(pedal.count('write_brake_linearization')).toBe(0);
    expect(session.getState().brake).toBe(before);
  });
});
