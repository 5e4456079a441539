import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from '../../App';
import { forgetHostInfo } from '../../lib/hostInfo';
import { sent } from '../../test/fakeHost';
import { FakePedal } from '../../test/fakePedal';
import { installPedalHost } from '../../test/pedalHost';

let logs: string[];

beforeEach(() => {
  window.history.replaceState(null, '', '/');
  localStorage.clear();
  forgetHostInfo();
  logs = [];
  for (const level of ['info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
});
afterEach(() => vi.useRealTimers());

const connectButton = () => screen.getByTestId('connect');

describe('setup page', () => {
  it('connects to the pedal and goes to the dashboard', async () => {
    const { postMessage } = installPedalHost();
    render(<App />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('VKT Pedals Configurator');
    expect(connectButton().textContent).toBe('Connect');

    fireEvent.click(connectButton());
    expect(connectButton().textContent).toBe('Establishing Connection...');
    await vi.waitFor(() => expect(window.location.pathname).toBe('/dashboard'));

    expect(sent(postMessage)).toContainEqual({ cmd: 'connect_device', args: { vid: 1155, pid: 42357 } });
    expect(logs).toEqual(
      expect.arrayContaining([
        '[Setup] User initiated connection sequence to VKT Pedals...',
        '[Setup] Device found (VID: 1155, PID: 42357). Opening data stream...',
        '[Setup] Connection Established successfully.',
      ]),
    );
    expect(await screen.findByTestId('apply-bar', {}, { timeout: 5000 })).toBeTruthy();
  }, 15000);

  it('says so when the pedal is not on the bus', async () => {
    const pedal = new FakePedal();
    pedal.present = false;
    installPedalHost(pedal);
    render(<App />);
    fireEvent.click(connectButton());
    expect((await screen.findByText('VKT Pedals not found. Ensure USB is connected.')).dataset.testid).toBe('setup-status');
    expect(connectButton().textContent).toBe('Retry Connection');
    expect(logs).toContain('[Setup] Connection failed: VKT Pedals not found on USB bus.');
  });

  it('offers access to the pedal on Linux when the pedal cannot be opened, and connects again once it is set up', async () => {
    const pedal = new FakePedal();
    pedal.failures.set('connect_device', 'Failed to open device: Permission denied');
    const { postMessage } = installPedalHost(pedal, (request) => {
      if (request.cmd === 'platform_info') return { ok: { os: 'linux', steamos: false } };
      if (request.cmd === 'usb_access_status') {
        return { ok: { ruleState: 'none', rule: 'RULE', manualCommands: 'sudo tee', pedal: { mode: 'normal', hidraw: false, usb: true } } };
      }
      if (request.cmd === 'install_usb_access') return { ok: { outcome: 'installed', detail: 'exit code 0' } };
      return undefined;
    });
    render(<App />);
    fireEvent.click(connectButton());

    expect(await screen.findByText("Linux doesn't let this app open the pedal yet.")).toBeTruthy();
    expect(screen.getByTestId('setup-status').textContent).toBe('Failed to open device: Permission denied');
    expect(logs).toContain("[Setup] Linux doesn't let this user open the pedal (no udev rule).");

    fireEvent.click(screen.getByText('Allow access to the pedal'));
    fireEvent.click(await screen.findByText('Continue'));
    expect(await screen.findByText("Access is set up. If the pedal still can't be opened, unplug it and plug it back in.")).toBeTruthy();
    pedal.failures.delete('connect_device');
    const connects = pedal.count('connect_device');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByText('Close'));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await vi.waitFor(() => expect(window.location.pathname).toBe('/dashboard'));
    expect(pedal.count('connect_device')).toBeGreaterThan(connects);
    expect(sent(postMessage)).toContainEqual({ cmd: 'install_usb_access', args: {} });
  });

  it('connects by itself when automatic connection is on, and remembers the choice', async () => {
    installPedalHost();
    const first = render(<App />);
    fireEvent.click(screen.getByTestId('autoconnect'));
    expect(localStorage.getItem('telemetry_autoconnect')).toBe('true');
    expect(logs).toContain('[Setup] Auto-connect set to: true');
    await vi.waitFor(() => expect(window.location.pathname).toBe('/dashboard'));
    expect(logs.filter((line) => line === '[Setup] Auto-connect detected device, initiating connection sequence.')).toHaveLength(1);
    // An automatic connect says nothing about itself.
    expect(logs).not.toContain('[Setup] User initiated connection sequence to VKT Pedals...');
    first.unmount();
  });
});
