import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from '../../../App';
import { forgetHostInfo } from '../../../lib/hostInfo';
import { forgetSharesAvailable } from '../../../lib/shares/service';
import type { Reply } from '../../../test/fakeHost';
import { sent } from '../../../test/fakeHost';
import { installPedalHost } from '../../../test/pedalHost';

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('vkt_skip_wizard', 'true');
  forgetHostInfo();
  forgetSharesAvailable();
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

async function dashboard(answers: Record<string, Reply> = {}) {
  window.history.replaceState(null, '', '/dashboard');
  const host = installPedalHost(undefined, (request) => answers[request.cmd as string]);
  render(<App />);
  await screen.findByTestId('profile-panel', {}, { timeout: 5000 });
  return host;
}

describe('the profile panel’s file and code buttons', () => {
  it('offers no share code without an https server', async () => {
    await dashboard({ shares_available: { ok: false } });
    fireEvent.click(screen.getByTestId('export'));
    const dialog = await screen.findByTestId('export-dialog');
    expect(within(dialog).queryByTestId('share-as-code')).toBeNull();
    expect(dialog.textContent).not.toContain('Calibrations are not shared');
    expect(screen.queryByTestId('open-code')).toBeNull();
  });

  it('shares only curves: no curve ticked, no sharing', async () => {
    await dashboard({ shares_available: { ok: true } });
    expect(await screen.findByTestId('open-code')).toBeTruthy();
    fireEvent.click(screen.getByTestId('export'));
    const dialog = await screen.findByTestId('export-dialog');
    for (const channel of ['clutch', 'brake', 'throttle']) fireEvent.click(within(dialog).getByTestId(`curve-${channel}`));
    expect(within(dialog).getByTestId<HTMLButtonElement>('share-as-code').disabled).toBe(true);
    expect(within(dialog).getByTestId<HTMLButtonElement>('save-to-file').disabled).toBe(true);
    fireEvent.click(within(dialog).getByTestId('calibration-brake'));
    expect(within(dialog).getByTestId<HTMLButtonElement>('share-as-code').disabled).toBe(true);
    expect(within(dialog).getByTestId<HTMLButtonElement>('save-to-file').disabled).toBe(false);
  });

  it('refuses a file over 1 MB without reading it', async () => {
    const { postMessage } = await dashboard();
    const file = new File(['x'.repeat(1048577)], 'huge.vkt');
    const text = vi.fn(async () => '{}');
    Object.defineProperty(file, 'text', { value: text });
    fireEvent.change(screen.getByTestId('import-file'), { target: { files: [file] } });
    await vi.waitFor(() =>
      expect(sent(postMessage)).toContainEqual(expect.objectContaining({ host: 'message', message: 'This file is too large to be a profile (more than 1 MB).' })),
    );
    expect(text).not.toHaveBeenCalled();
    expect(screen.queryByTestId('import-dialog')).toBeNull();
  });
});
