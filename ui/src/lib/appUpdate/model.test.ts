import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { UpdateStatus, UpdateView } from '../../bridge';
import { updateOffer, updateView } from '../../test/updateView';
import { AppUpdateModel, forgetAppUpdateRun, IGNORE_UPDATE_KEY, type AppUpdateDeps } from './model';

const offer = updateOffer({ version: '1.4.0' });
const view = (status: UpdateStatus, fields: Partial<UpdateView> = {}) => updateView(status, { autoDownload: false, ...fields });

// The back end behind the model: answers from `views`, records calls, and pushes events on demand.
function backEnd(first: UpdateView | Error) {
  const calls: { cmd: string; args: unknown }[] = [];
  let push: ((view: UpdateView) => void) | null = null;
  let current = first;
  const invoke = vi.fn(async (cmd: string, args?: unknown) => {
    calls.push({ cmd, args });
    if (current instanceof Error) throw current.message;
    if (cmd === 'app_update_skip') {
      const version = (args as { version: string }).version;
      current = { ...current, skipped: version, status: { state: 'upToDate' } };
    }
    return cmd.startsWith('app_update_') && !['app_update_download', 'app_update_cancel', 'app_update_after_shown'].includes(cmd) ? current : null;
  });
  const readVersionFile = vi.fn(async () => ({ latest_version: '1.5.0', release_notes: 'From the web site' }));
  const deps: AppUpdateDeps = {
    invoke: invoke,
    listen: (_event, handler) => {
      push = handler;
      return () => (push = null);
    },
    appVersion: async () => '1.2.3',
    readVersionFile,
  };
  return { deps, calls, readVersionFile, push: (next: UpdateView) => push?.(next) };
}

beforeEach(() => {
  localStorage.clear();
  forgetAppUpdateRun();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'debug').mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

describe('the update state', () => {
  it('moves a skipped version from local storage to the back end once', async () => {
    localStorage.setItem(IGNORE_UPDATE_KEY, '1.4.0');
    const host = backEnd(view({ state: 'available', offer }));
    const model = new AppUpdateModel(host.deps);
    await model.start();
    expect(host.calls.filter((call) => call.cmd === 'app_update_skip')).toEqual([{ cmd: 'app_update_skip', args: { version: '1.4.0' } }]);
    expect(localStorage.getItem(IGNORE_UPDATE_KEY)).toBeNull();
    expect(model.getState().view?.skipped).toBe('1.4.0');
    expect(model.getState().dialogOpen).toBe(false);
  });

  it('keeps the stored version when the back end cannot take it', async () => {
    localStorage.setItem(IGNORE_UPDATE_KEY, '1.4.0');
    const host = backEnd(view({ state: 'upToDate' }));
    host.deps.invoke = (async (cmd: string) => {
      if (cmd === 'app_update_skip') throw 'Failed to lock state';
      return view({ state: 'upToDate' });
    }) as AppUpdateDeps['invoke'];
    await new AppUpdateModel(host.deps).start();
    expect(localStorage.getItem(IGNORE_UPDATE_KEY)).toBe('1.4.0');
  });

  it('opens the dialog by itself, keeps it open through the download, and closing it dismisses the version for this run', async () => {
    const host = backEnd(view({ state: 'available', offer }));
    const model = new AppUpdateModel(host.deps);
    await model.start();
    expect(model.getState().dialogOpen).toBe(true);

    host.push(view({ state: 'downloading', offer, done: 10, total: 100 }));
    expect(model.getState().dialogOpen).toBe(true);
    host.push(view({ state: 'ready', offer }));
    model.closeDialog(false);
    expect(model.getState().dialogOpen).toBe(false);
    expect(host.calls.some((call) => call.cmd === 'app_update_skip')).toBe(false);

    // The next visit of the dashboard in this run does not ask again.
    const again = new AppUpdateModel(host.deps);
    await again.start();
    expect(again.getState().dialogOpen).toBe(false);
  });

  it('skips the version through the back end when the box is ticked, and through local storage without a view', async () => {
    const host = backEnd(view({ state: 'ready', offer }));
    const model = new AppUpdateModel(host.deps);
    await model.start();
    model.closeDialog(true);
    await vi.waitFor(() => expect(model.getState().view?.status.state).toBe('upToDate'));
    expect(host.calls.at(-1)).toEqual({ cmd: 'app_update_skip', args: { version: '1.4.0' } });

    forgetAppUpdateRun();
    vi.useFakeTimers();
    const offline = backEnd(new Error('The desktop host is not available'));
    const fromFile = new AppUpdateModel(offline.deps);
    await fromFile.start();
    expect(offline.readVersionFile).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(2000);
    expect(offline.readVersionFile).toHaveBeenCalledOnce();
    expect(fromFile.getState()).toMatchObject({ dialogOpen: true, offer: { version: '1.5.0', source: 'file' } });
    fromFile.closeDialog(true);
    expect(localStorage.getItem(IGNORE_UPDATE_KEY)).toBe('1.5.0');
  });

  it('reads the version file at once for a failed check, once per run', async () => {
    const host = backEnd(view({ state: 'checkFailed', why: 'offline' }));
    await new AppUpdateModel(host.deps).start();
    await new AppUpdateModel(host.deps).start();
    await vi.waitFor(() => expect(host.readVersionFile).toHaveBeenCalledOnce());
  });

  it('shows the after-update record until OK', async () => {
    const afterUpdate = { version: '1.2.3', notes: 'Fixed', notesByVersion: [], installed: true };
    const host = backEnd(view({ state: 'upToDate' }, { afterUpdate }));
    const model = new AppUpdateModel(host.deps);
    await model.start();
    expect(model.getState().afterUpdate).toEqual(afterUpdate);
    model.afterUpdateSeen();
    host.push(view({ state: 'upToDate' }, { afterUpdate }));
    expect(model.getState().afterUpdate).toBeNull();
    expect(host.calls.at(-1)?.cmd).toBe('app_update_after_shown');
  });

  it('shows a restart refusal and the error of a setting', async () => {
    const host = backEnd(view({ state: 'ready', offer }));
    const model = new AppUpdateModel(host.deps);
    await model.start();
    host.deps.invoke = (async () => {
      throw 'A firmware update is running. Restart when it has finished.';
    });
    await model.restart();
    expect(model.getState()).toMatchObject({ restarting: false, restartError: 'A firmware update is running. Restart when it has finished.' });
    await model.setAutoDownload(true);
    expect(model.getState().settingError).toBe("Couldn't change the setting: A firmware update is running. Restart when it has finished.");
  });
});
