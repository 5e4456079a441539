import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from '../../App';
import type { UpdateView } from '../../bridge';
import { forgetAppUpdateRun } from '../../lib/appUpdate/model';
import { forgetHostInfo } from '../../lib/hostInfo';
import { forgetUsageStats } from '../../lib/usageStats';
import { deferred, sent, type Reply } from '../../test/fakeHost';
import { FakePedal } from '../../test/fakePedal';
import { installPedalHost } from '../../test/pedalHost';
import { updateOffer, updateView } from '../../test/updateView';

const offer = updateOffer();
const view = (fields: Partial<UpdateView> = {}) => updateView({ state: 'ready', offer }, fields);

const entry = (version: string) => ({
  version,
  buildId: null,
  channel: 'stable',
  released: '2026-11-02',
  url: `https://vektorik.com/${version}.bin`,
  size: 184320,
  sha256: `${version}`.padEnd(64, '0'),
  minApp: '1.0',
  security: false,
  notes: '',
  signingKey: 'dev',
});

beforeEach(() => {
  localStorage.clear();
  forgetHostInfo();
  forgetAppUpdateRun();
  forgetUsageStats();
  for (const level of ['info', 'warn', 'error', 'debug'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

function open(path: string, pedal: FakePedal, other: (request: Record<string, unknown>) => Reply | Promise<Reply> | undefined) {
  window.history.replaceState(null, '', path);
  const host = installPedalHost(pedal, other);
  render(<App />);
  return host;
}

describe('the application update', () => {
  it('offers restarting into a ready version from the compatibility view of a configurator that is too old', async () => {
    const pedal = new FakePedal();
    pedal.firmware = { ...pedal.firmware!, minAppMajor: 1, minAppMinor: 3 };
    const restarts: string[] = [];
    open('/dashboard', pedal, (request) => {
      if (request.cmd === 'app_update_state') return { ok: view() };
      if (request.cmd === 'app_update_restart') {
        restarts.push('restart');
        return { error: 'The app is talking to the pedal. Try again in a moment.' };
      }
      return undefined;
    });
    const compat = await screen.findByTestId('compatibility-view', {}, { timeout: 5000 });
    expect(compat.textContent).toContain('Your pedal\'s firmware needs configurator 1.3 or newer. You have 1.2.3.');
    // A ready update opens its dialog by itself; the view under it offers the same restart.
    const dialog = await screen.findByTestId('update-dialog');
    fireEvent.click(within(dialog).getByText('Later'));
    const actions = within(compat).getByTestId('compatibility-update-actions');
    expect(actions.textContent).toContain("The app closes and starts again in the new version. Mechanical Setup work that isn't saved in My setups is lost.");
    fireEvent.click(within(actions).getByText('Restart to update to v1.3.0'));
    expect(await within(actions).findByRole('alert')).toHaveProperty('textContent', 'The app is talking to the pedal. Try again in a moment.');
    expect(restarts).toHaveLength(1);
    expect(within(actions).getByText('Download the configurator').closest('button')?.className).toContain('border');
  }, 20000);

  it('thanks for an installed update with its notes, once', async () => {
    const { postMessage } = open('/dashboard/system', new FakePedal(), (request) =>
      request.cmd === 'app_update_state'
        ? { ok: view({ status: { state: 'upToDate' }, afterUpdate: { version: '1.2.3', notes: 'Fixed the brake', notesByVersion: [], installed: true } }) }
        : undefined,
    );
    const dialog = await screen.findByTestId('after-update-dialog', {}, { timeout: 5000 });
    expect(dialog.textContent).toContain('Updated to v1.2.3');
    expect(dialog.textContent).toContain('Fixed the brake');
    fireEvent.click(within(dialog).getByText('OK'));
    await vi.waitFor(() => expect(sent(postMessage)).toContainEqual({ cmd: 'app_update_after_shown', args: {} }));
    expect(screen.queryByTestId('after-update-dialog')).toBeNull();
  }, 20000);
});

describe('the firmware card', () => {
  it('keeps the window open during a flash and says why', async () => {
    const flash = deferred<Reply>();
    const pedal = new FakePedal();
    const { postMessage } = open('/dashboard/system', pedal, (request) => {
      if (request.host === 'version') return { ok: '1.2.3' };
      switch (request.cmd) {
        case 'server_info':
          return { ok: { url: 'https://vektorik.example/v1', kind: 'remote' } };
        case 'platform_info':
          return { ok: { os: 'linux', steamos: false } };
        case 'fetch_firmware_catalogue':
          return { ok: { entries: [entry('1.3.0')], withdrawn: [], apps: [], outOfDate: false, betaReleases: false } };
        case 'usb_access_preflight':
          return { ok: null };
        case 'usb_access_status':
          return { ok: { ruleState: 'current', rule: '', manualCommands: '', pedal: null } };
        case 'download_firmware':
          return { ok: { path: '/cache/x.bin', image: { version: '1.3.0', buildNum: 1, buildId: null, size: 184320, sha256: entry('1.3.0').sha256, signingKey: 'dev' } } };
        case 'backup_profiles_for_update':
          return { ok: { kept: true, file: '/data/profile-backups/A1.vkt-backup', pedalUid: 'A1', firmware: '1.2.0', createdAt: '2026-12-14T16:00:00.000Z' } };
        case 'flash_firmware':
          return flash.promise;
        default:
          return undefined;
      }
    });
    const card = await screen.findByTestId('pedal-firmware', {}, { timeout: 5000 });
    await vi.waitFor(() => expect(card.textContent).toContain(' Firmware 1.3.0 is available for your pedal.'), { timeout: 5000 });
    fireEvent.click(within(card).getByTestId('firmware-install'));
    fireEvent.click(within(await screen.findByTestId('firmware-confirm-dialog')).getByText('Update'));
    const run = await screen.findByTestId('firmware-run-dialog');
    await within(run).findByText('Keep the pedal plugged in.');
    await vi.waitFor(() => expect(run.querySelector('[data-step="detach"]')?.getAttribute('data-state')).toBe('active'));
    expect(within(run).queryByLabelText('Close')).toBeNull();

    act(() => window.__vktBridge!.receive({ event: 'vkt://close-requested', payload: null }));
    const ask = await screen.findByTestId('flash-close-dialog');
    expect(ask.textContent).toContain('Closing it now stops the update');
    fireEvent.click(within(ask).getByText('Keep Updating'));
    expect(sent(postMessage).some((message) => (message as { host?: string }).host === 'close_window')).toBe(false);

    flash.resolve({ error: { code: 'noPedal', message: 'No pedal was found for the update. Check that it is plugged in, then try again.', inUpdateMode: false, log: '' } });
    expect((await within(run).findAllByText('The update failed')).length).toBeGreaterThan(0);
    expect(within(run).getByText('No pedal was found for the update. Check that it is plugged in, then try again.')).toBeTruthy();
    await vi.waitFor(() =>
      expect(sent(postMessage)).toContainEqual({
        cmd: 'stats_record_flash',
        args: { record: expect.objectContaining({ result: 'noPedal', step: 'detach', fromVersion: '1.2.0', toVersion: '1.3.0' }) as unknown },
      }),
    );
  }, 20000);
});
