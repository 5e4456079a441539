import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';

import { App } from '../../App';
import type { DeviceSummary } from '../../bridge';
import { deferred, installFakeHost, sent, type Answer, type Reply } from '../../test/fakeHost';

const simulated: DeviceSummary = {
  vid: 0x1209,
  pid: 0xa001,
  manufacturer: 'Vektorik',
  product: 'VKT Pedals (Simulated)',
  serial_number: 'SIM-0001',
};
const hardware: DeviceSummary = {
  vid: 0x0483,
  pid: 0x5750,
  manufacturer: 'Vektorik',
  product: 'VKT Pedals',
  serial_number: 'VKT-42',
};

// Answers like the program: the version, the scan, and whatever `connect` says for connect_device.
function host(connect: Reply = { ok: 'Connected' }, devices = [simulated, hardware]): Answer {
  return (request) => {
    if (request.host === 'version') return { ok: '1.2.3' };
    if (request.cmd === 'scan_for_devices') return { ok: devices };
    if (request.cmd === 'connect_device') return connect;
    return { error: `unexpected ${JSON.stringify(request)}` };
  };
}

async function scanned() {
  fireEvent.click(screen.getByTestId('scan'));
  return screen.findAllByTestId('device-row');
}

beforeEach(() => window.history.replaceState(null, '', '/'));

describe('setup page', () => {
  it('shows the title and the version once the host tells it', async () => {
    const version = deferred<Reply>();
    installFakeHost((request) => (request.host === 'version' ? version.promise : { ok: [] }));
    render(<App />);

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('VKT Pedals Configurator');
    expect(screen.getByTestId('app-version').textContent).toBe('VKT Config v...');
    await act(async () => version.resolve({ ok: '1.2.3' }));
    expect(screen.getByTestId('app-version').textContent).toBe('VKT Config v1.2.3');
  });

  it('lists the scanned devices and marks only the simulated one', async () => {
    installFakeHost(host());
    render(<App />);

    const rows = await scanned();
    expect(rows).toHaveLength(2);
    const [first, second] = rows.map((row) => row.textContent);
    expect(first).toContain('VKT Pedals (Simulated)');
    expect(first).toContain('Vektorik');
    expect(first).toContain('SIM-0001');
    expect(first).toContain('1209:a001');
    expect(first).toContain('Simulated pedal');
    expect(second).toContain('0483:5750');
    expect(second).not.toContain('Simulated pedal');
  });

  it.each([
    { name: 'nothing', scan: { ok: [] }, shown: 'No pedals found. Plug them in and scan again.' },
    { name: 'a failure', scan: { error: 'HID access denied' }, shown: 'HID access denied' },
  ])('says so when the scan finds $name', async ({ scan, shown }) => {
    installFakeHost((request) => (request.host ? { ok: '1.2.3' } : scan));
    render(<App />);

    fireEvent.click(screen.getByTestId('scan'));

    expect(await screen.findByText(shown)).toBeTruthy();
    expect(screen.queryAllByTestId('device-row')).toHaveLength(0);
  });

  it.each([
    { name: 'result', reply: { ok: 'Connected to VKT Pedals VKT-42' }, shown: 'Connected to VKT Pedals VKT-42' },
    { name: 'error text', reply: { error: 'Device busy' }, shown: 'Device busy' },
    { name: 'error object', reply: { error: { code: 5, reason: 'io' } }, shown: '{"code":5,"reason":"io"}' },
  ])('connects the chosen device and shows the $name', async ({ reply, shown }) => {
    const postMessage = installFakeHost(host(reply));
    render(<App />);

    const rows = await scanned();
    fireEvent.click(within(rows[1]!).getByTestId('connect'));

    expect((await screen.findByText(shown)).dataset.testid).toBe('status');
    expect(sent(postMessage)).toContainEqual({ cmd: 'connect_device', args: { vid: 0x0483, pid: 0x5750 } });
  });

  it('ignores the answer to a scan that a newer scan overtook', async () => {
    const answers = [deferred<Reply>(), deferred<Reply>()];
    let scans = 0;
    installFakeHost((request) => (request.host ? { ok: '1.2.3' } : answers[scans++]!.promise));
    render(<App />);

    fireEvent.click(screen.getByTestId('scan'));
    fireEvent.click(screen.getByTestId('scan'));
    await act(async () => answers[1]!.resolve({ ok: [hardware] }));
    await act(async () => answers[0]!.resolve({ ok: [simulated, hardware] }));

    const rows = screen.getAllByTestId('device-row');
    expect(rows).toHaveLength(1);
    expect(rows[0]!.textContent).toContain('VKT-42');
    expect(screen.getByTestId('status').textContent).toBe('Found 1 device');
  });

  it('ignores the answer to a connect that a newer connect overtook', async () => {
    const answers = [deferred<Reply>(), deferred<Reply>()];
    let connects = 0;
    installFakeHost((request) =>
      request.cmd === 'connect_device' ? answers[connects++]!.promise : host()(request),
    );
    render(<App />);

    const rows = await scanned();
    fireEvent.click(within(rows[0]!).getByTestId('connect'));
    fireEvent.click(within(rows[1]!).getByTestId('connect'));
    await act(async () => answers[1]!.resolve({ ok: 'Connected to VKT-42' }));
    await act(async () => answers[0]!.resolve({ error: 'Simulated pedal refused' }));

    expect(screen.getByTestId('status').textContent).toBe('Connected to VKT-42');
  });

  it('takes the page the program opens, /index.html, to the setup page', async () => {
    installFakeHost(host());
    window.history.replaceState(null, '', '/index.html');
    render(<App />);

    expect(window.location.pathname).toBe('/');
    expect(screen.getByTestId('scan')).toBeTruthy();
  });
});
