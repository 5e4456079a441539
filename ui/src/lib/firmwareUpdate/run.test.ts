import { beforeEach, describe, expect, it, vi } from 'vitest';

import type { BackupSetting, CatalogueEntry, Channel, FlashEvent, FlashFailure, FlashRecord, KeptProfiles, ProfilesComparison } from '../../bridge';
import type { FirmwareInformation } from '../firmware';
import type { Invoke } from '../session/types';
import { FirmwareUpdateRun, type PedalHold, type RunDeps } from './run';
import type { Os } from './steps';

const SHA = 'AB'.repeat(32);
const target = { version: '1.4.0', buildId: 'b7e01d40', sha256: SHA };
const firmware = (version: string, fields: Partial<FirmwareInformation> = {}): FirmwareInformation => ({
  version,
  minApp: '1.0',
  buildId: null,
  reported: true,
  signingKey: 'dev',
  ...fields,
});

const OK_EVENTS: FlashEvent[] = [
  { kind: 'log', line: 'dfu-util 0.11' },
  { kind: 'stage', stage: 'detaching' },
  { kind: 'stage', stage: 'writing' },
  { kind: 'progress', percent: 0 },
  { kind: 'progress', percent: 52 },
  { kind: 'progress', percent: 100 },
  { kind: 'log', line: 'Download done.' },
];

const WRITE_FAILED: FlashFailure = {
  code: 'writeFailed',
  message: 'Writing the firmware failed. Plug the pedal into another USB port, directly on the PC (no USB hub or extension cable): it starts the firmware it had. Then try again.',
  inUpdateMode: true,
  log: 'Download\t[======   ]  24%  45056 bytes failed!',
};

interface Scenario {
  os?: Os;
  preflight?: (FlashFailure | null)[];
  flashEvents?: FlashEvent[];
  flashFailure?: FlashFailure;
  imageKey?: 'dev' | 'vkt-1' | 'vkt-2' | null;
  back?: boolean;
  // The firmware the pedal reports after each flash; null: it never connects.
  after?: (FirmwareInformation | null)[];
  entries?: CatalogueEntry[];
  // The copy of the profiles before the flash: what backup_profiles_for_update answers, or its error.
  kept?: KeptProfiles | Error;
  // What compare_profiles_with_backup answers after the flash, or its error.
  comparison?: ProfilesComparison | Error;
  restoreFailure?: string;
}

const KEPT: KeptProfiles = { kept: true, file: '/data/profile-backups/A1.vkt-backup', pedalUid: 'A1', firmware: '1.3.2', createdAt: '2026-12-14T16:00:00.000Z' };
const UNCHANGED = {
  file: '/data/profile-backups/A1.vkt-backup',
  firmware: '1.3.2',
  createdAt: '2026-12-14T16:00:00.000Z',
  profiles: [] as { slot: number; name: string }[],
  settings: [] as BackupSetting[],
} satisfies ProfilesComparison;

// The back end and the pedal session behind a run, playing one scenario.
function rig(scenario: Scenario) {
  const calls: string[] = [];
  const records: FlashRecord[] = [];
  const restores: Record<string, unknown>[] = [];
  const preflight = [...(scenario.preflight ?? [null])];
  const after = [...(scenario.after ?? [firmware('1.4.0', { buildId: 'b7e01d40' })])];
  let paused = false;
  let downloads = 0;
  const hold: PedalHold & { log: string[] } = {
    log: [],
    installed: () => firmware('1.3.2', { buildId: 'c0ffee13' }),
    paused: () => paused,
    take: () => {
      hold.log.push('take');
      paused = true;
    },
    release: () => hold.log.push('release'),
    giveBack: () => {
      hold.log.push('giveBack');
      paused = false;
    },
    waitUntilConnected: async () => after.shift() ?? null,
  };
  const invoke = (async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push(cmd);
    switch (cmd) {
      case 'usb_access_preflight': {
        const failure = preflight.length > 1 ? preflight.shift() : preflight[0];
        if (failure) throw failure;
        return null;
      }
      case 'download_firmware': {
        downloads += 1;
        const progress = (args.onProgress as Channel<{ received: number; total: number }>).onmessage!;
        progress({ received: 0, total: 184320 });
        progress({ received: 92160, total: 184320 });
        progress({ received: 184320, total: 184320 });
        const sha256 = (args.sha256 as string).toLowerCase();
        return { path: `/cache/firmware-${downloads}.bin`, image: { version: '1.4.0', buildNum: 400, buildId: 'b7e01d40', size: 184320, sha256, signingKey: scenario.imageKey === undefined ? 'dev' : scenario.imageKey } };
      }
      case 'flash_firmware': {
        const send = (args.onEvent as Channel<FlashEvent>).onmessage!;
        for (const event of scenario.flashEvents ?? OK_EVENTS) send(event);
        if (scenario.flashFailure) throw scenario.flashFailure;
        return null;
      }
      case 'wait_for_pedal':
        return scenario.back ?? true;
      case 'check_usb_drivers':
        return { needed: false, runtime: true, updateMode: true };
      case 'backup_profiles_for_update':
        if (scenario.kept instanceof Error) throw scenario.kept.message;
        return scenario.kept ?? KEPT;
      case 'compare_profiles_with_backup':
        if (scenario.comparison instanceof Error) throw scenario.comparison.message;
        return scenario.comparison ?? UNCHANGED;
      case 'restore_profiles_from_backup':
        restores.push(args);
        if (scenario.restoreFailure) throw scenario.restoreFailure;
        return { profiles: args.profiles, settings: args.settings ? ['brakeZero'] : [] };
      default:
        throw `unexpected ${cmd}`;
    }
  }) as unknown as Invoke;
  const deps: RunDeps = {
    invoke,
    os: async () => scenario.os ?? 'linux',
    hold,
    recordFlash: (record) => records.push(record),
    now: () => 0,
    sleep: async () => undefined,
  };
  const run = new FirmwareUpdateRun(deps);
  const start = () => run.start(target, scenario.entries ?? []);
  return { run, start, calls, records, hold, restores, downloads: () => downloads };
}

beforeEach(() => {
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

describe('a firmware update run', () => {
  it('goes from access to the verified version, showing progress and the log', async () => {
    const { run, start, calls, records, hold } = rig({});
    const seen: string[] = [];
    run.subscribe(() => {
      const { step, downloadPercent, writePercent } = run.getState();
      const entry = `${step} ${step === 'download' ? downloadPercent : writePercent}`;
      if (seen.at(-1) !== entry) seen.push(entry);
    });
    await start();

    expect(calls).toEqual([
      'usb_access_preflight',
      'download_firmware',
      'backup_profiles_for_update',
      'flash_firmware',
      'wait_for_pedal',
      'compare_profiles_with_backup',
    ]);
    expect(seen).toEqual([
      'drivers 0',
      'download 0',
      'download 50',
      'download 100',
      'backup 0',
      'detach 0',
      'write 0',
      'write 52',
      'write 100',
      'restart 100',
      'verify 100',
      'profiles 100',
    ]);
    const state = run.getState();
    expect(state.result).toEqual({ kind: 'success', firmware: firmware('1.4.0', { buildId: 'b7e01d40' }), profiles: { kind: 'same' } });
    expect(state.restore).toBeNull();
    expect(state.log).toEqual([
      'Downloaded firmware 1.4.0, 184320 bytes, sha256 abababababab… checked.',
      'Kept a copy of the profiles and brake settings (firmware 1.3.2).',
      'dfu-util 0.11',
      'Download done.',
      'The profiles and brake settings are as they were before the update.',
    ]);
    expect(hold.log).toEqual(['take', 'giveBack', 'release']);
    expect(records).toEqual([
      { fromVersion: '1.3.2', toVersion: '1.4.0', imageSha256: SHA.toLowerCase(), result: 'ok', step: 'verify', durationSeconds: 0, retried: false },
    ]);
    expect(console.info).toHaveBeenCalledWith('[Flasher] Installing firmware 1.4.0 (catalogue) on a pedal with v1.3.2 (c0ffee13)');
    expect(console.info).toHaveBeenCalledWith('[Flasher] The pedal runs 1.4.0 (b7e01d40).');
  });

  it('ends a write failure with its text, keeps the pedal paused until the dialog closes, and counts the retry', async () => {
    const events: FlashEvent[] = [...OK_EVENTS.slice(0, 4), { kind: 'retry' }, { kind: 'stage', stage: 'detaching' }];
    const { run, start, records, hold } = rig({ flashEvents: events, flashFailure: WRITE_FAILED });
    await start();
    const state = run.getState();
    expect(state.result).toEqual({ kind: 'failure', message: WRITE_FAILED.message, failure: WRITE_FAILED });
    expect(state.step).toBe('detach');
    expect(records[0]).toMatchObject({ result: 'writeFailed', step: 'detach', retried: true });
    expect(hold.log).toEqual(['take', 'release']);
    expect(console.error).toHaveBeenCalledWith('[Flasher] Update failed:', WRITE_FAILED.message);

    run.close();
    expect(hold.log).toEqual(['take', 'release', 'giveBack']);
  });

  it.each<[string, Scenario, string, string, string]>([
    [
      'a pedal that does not come back',
      { back: false },
      "The pedal didn't come back within 2 minutes. Unplug it and plug it back in. If the update didn't finish, the pedal starts the firmware it had.",
      'restart',
      'failed',
    ],
    [
      'a pedal that comes back without answering',
      { after: [null] },
      "The pedal is back but didn't answer. Unplug it and plug it back in, then check the firmware version on this page.",
      'verify',
      'failed',
    ],
    [
      'another version read back',
      { after: [firmware('1.3.2')] },
      "The pedal reports firmware 1.3.2 instead of 1.4.0. The update didn't stick: the pedal went back to the firmware it had.",
      'verify',
      'failed',
    ],
    [
      'another build read back',
      { after: [firmware('1.4.0', { buildId: 'b7e01d41' })] },
      "The pedal runs build b7e01d41 instead of b7e01d40. The update didn't stick: the pedal went back to the firmware it had.",
      'verify',
      'failed',
    ],
    [
      'a pedal without access after the dialog',
      { preflight: [{ code: 'noAccess', message: "Linux doesn't let the app open the pedal for the update.", inUpdateMode: false, log: '' }] },
      "Linux doesn't let the app open the pedal for the update.",
      'drivers',
      'noAccess',
    ],
  ])('fails for %s', async (_, scenario, message, step, result) => {
    const { run, start, records } = rig(scenario);
    const done = start();
    await vi.waitFor(() => expect(run.getState().askingAccess || run.getState().result).toBeTruthy());
    if (run.getState().askingAccess) run.accessDialogClosed(false);
    await done;
    expect(run.getState().result).toMatchObject({ kind: 'failure', message });
    expect(records).toEqual([expect.objectContaining({ result, step })]);
  });

  it('asks for USB access and tries again until Linux lets the user open the pedal', async () => {
    const noAccess: FlashFailure = { code: 'noAccess', message: 'no', inUpdateMode: false, log: '' };
    const { run, start, calls } = rig({ preflight: [noAccess, noAccess, noAccess, null] });
    const done = start();
    await vi.waitFor(() => expect(run.getState().askingAccess).toBe(true));
    expect(run.getState().note).toBe('Allow access to the pedal to continue.');
    run.accessDialogClosed(true);
    await done;
    expect(calls.filter((cmd) => cmd === 'usb_access_preflight')).toHaveLength(4);
    expect(run.getState().log.slice(0, 2)).toEqual([
      "Linux doesn't let this user open the pedal over USB yet: asking to set up access.",
      'Access to the pedal is set up.',
    ]);
    expect(run.getState().result?.kind).toBe('success');
  });

  it('re-installs the release signed with the pedal key once, without asking, and never loops', async () => {
    const vkt1 = { version: '1.4.0', buildId: 'b7e01d40', sha256: 'cd'.repeat(32), signingKey: 'vkt-1' } as CatalogueEntry;
    const onVkt1 = firmware('1.4.0', { buildId: 'b7e01d40', signingKey: 'vkt-1' });
    const { run, start, records, downloads } = rig({ imageKey: 'vkt-2', entries: [vkt1], after: [onVkt1, onVkt1] });
    await start();
    expect(downloads()).toBe(2);
    expect(run.getState().target?.sha256).toBe(vkt1.sha256);
    expect(run.getState().log).toContain(
      "The pedal doesn't accept images signed with VKT key 2. The pedal has VKT key 1: installing firmware 1.4.0 signed with it.",
    );
    // The second image is signed vkt-2 as well in this rig: the automatic run fails instead of trying again.
    expect(run.getState().result).toMatchObject({
      kind: 'failure',
      message: "The pedal doesn't accept images signed with VKT key 2. The update didn't stick: the pedal went back to the firmware it had.",
    });
    expect(records).toHaveLength(1);
    expect(console.info).toHaveBeenCalledWith('[Flasher] The pedal has vkt-1: installing 1.4.0 signed with it.');
  });

  it('offers to restore the profiles the new firmware reset, and restores them only when asked', async () => {
    const comparison = {
      ...UNCHANGED,
      profiles: [
        { slot: 2, name: 'Road' },
        { slot: 3, name: 'Profile 3' },
      ],
    };
    const { run, start, calls, hold, restores, records } = rig({ comparison });
    await start();
    const { file, firmware: from, profiles, settings } = comparison;
    expect(run.getState().result).toMatchObject({ kind: 'success', profiles: { kind: 'changed', file, firmware: from, profiles, settings } });
    expect(run.getState().restore).toEqual({ kind: 'offered' });
    expect(calls).not.toContain('restore_profiles_from_backup');
    expect(records).toEqual([expect.objectContaining({ result: 'ok', step: 'verify' })]);

    await run.restoreProfiles();
    expect(restores).toEqual([{ profiles: [2, 3], settings: false }]);
    expect(run.getState().restore).toEqual({ kind: 'restored', profiles: [2, 3], settings: [] });
    expect(run.getState().log.at(-1)).toBe('Restored profiles 2 and 3 from the copy and read them back from the pedal.');
    // The session lets go of the pedal while the profiles are written, and reads them afresh afterwards.
    expect(hold.log).toEqual(['take', 'giveBack', 'release', 'take', 'release', 'giveBack']);
    await run.restoreProfiles();
    expect(restores).toHaveLength(1);
  });

  it('keeps the offer open after a failed restore, with the settings when they changed', async () => {
    const comparison: ProfilesComparison = { ...UNCHANGED, settings: ['brakeZero'] };
    const { run, start, restores } = rig({ comparison, restoreFailure: "The pedal didn't keep the brake zero (nothing was restored before this)." });
    await start();
    await run.restoreProfiles();
    expect(restores).toEqual([{ profiles: [], settings: true }]);
    expect(run.getState().restore).toEqual({ kind: 'failed', message: "The pedal didn't keep the brake zero (nothing was restored before this)." });
  });

  it.each<[string, Scenario, unknown]>([
    ['a firmware the app cannot read profiles from', { kept: { kept: false, reason: "This app and firmware 0.9.0 don't work together: update the firmware." } }, {
      kind: 'notKept',
      reason: "This app and firmware 0.9.0 don't work together: update the firmware.",
    }],
    ['a comparison that fails', { comparison: new Error('HID read error') }, { kind: 'uncompared', message: 'HID read error' }],
  ])('installs the firmware all the same with %s', async (_, scenario, profiles) => {
    const { run, start } = rig(scenario);
    await start();
    expect(run.getState().result).toMatchObject({ kind: 'success', profiles });
    expect(run.getState().restore).toBeNull();
  });

  it('installs nothing when the profiles do not read, and sends no statistics', async () => {
    const { run, start, calls, records, hold } = rig({ kept: new Error('Profile 4 didn\'t read: HID read error') });
    await start();
    expect(run.getState().result).toMatchObject({
      kind: 'failure',
      message: "The profiles couldn't be read before the update, so nothing was installed: Profile 4 didn't read: HID read error Try again.",
    });
    expect(run.getState().step).toBe('backup');
    expect(calls).not.toContain('flash_firmware');
    expect(records).toEqual([]);
    expect(hold.log).toEqual(['release']);
  });

  it('keeps the first copy for a second try after the pedal was touched', async () => {
    const { run, start, calls } = rig({ back: false });
    await start();
    await start();
    expect(calls.filter((cmd) => cmd === 'backup_profiles_for_update')).toHaveLength(1);
    expect(run.getState().log).toContain('The copy of the profiles kept before the first try stays.');
  });

  it('checks the drivers on Windows and has no such step on a Mac', async () => {
    const windows = rig({ os: 'windows' });
    await windows.start();
    expect(windows.calls[0]).toBe('check_usb_drivers');
    const mac = rig({ os: 'macos' });
    await mac.start();
    expect(mac.calls[0]).toBe('download_firmware');
  });
});
