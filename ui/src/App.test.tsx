import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from './App';
import { PageErrorBoundary, resetAppData } from './components/PageErrorBoundary';
import { forgetHostInfo } from './lib/hostInfo';
import { sent } from './test/fakeHost';
import { FakePedal } from './test/fakePedal';
import { installPedalHost } from './test/pedalHost';

beforeEach(() => {
  localStorage.clear();
  document.cookie = 'sidebar_state=; max-age=0; path=/';
  forgetHostInfo();
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

function open(path: string, pedal = new FakePedal()) {
  window.history.replaceState(null, '', path);
  const host = installPedalHost(pedal);
  render(<App />);
  return host;
}

// One press of a minus or plus button of a channel card.
const press = (testId: string) => {
  const button = screen.getByTestId(testId);
  fireEvent.pointerDown(button, { button: 0 });
  fireEvent.pointerUp(button);
};
const dashboardReady = () => screen.findByTestId('apply-bar', {}, { timeout: 5000 });

describe('shell', () => {
  it('sends unknown paths to Setup', () => {
    open('/foo');
    expect(window.location.pathname).toBe('/');
  });

  it('lists the sidebar entries, marks the current one and collapses with Ctrl+B', async () => {
    open('/dashboard/travel');
    // The dashboard's layout comes in its own script file.
    const sidebar = await screen.findByTestId('sidebar');
    const links = within(sidebar).getAllByRole('link');
    // Mechanical Setup shows only while the configurator server answers; here it does not.
    expect(links.map((link) => link.textContent)).toEqual(['Calibration & Curves', 'Travel Analyzer (Beta)', 'System & Diagnostics']);
    expect(links.map((link) => link.getAttribute('aria-current'))).toEqual([null, 'page', null]);
    expect(screen.queryByTestId('advanced-debug')).toBeNull();

    fireEvent.keyDown(window, { key: 'b', ctrlKey: true });
    expect(sidebar.dataset.state).toBe('collapsed');
    expect(document.cookie).toContain('sidebar_state=false');
    fireEvent.keyDown(window, { key: 'B', metaKey: true });
    expect(sidebar.dataset.state).toBe('expanded');
    expect(document.cookie).toContain('sidebar_state=true');

    fireEvent.click(links[2]!);
    expect(await screen.findByTestId('advanced-debug')).toBeTruthy();
    expect(await screen.findByText('VKT Config v1.2.3')).toBeTruthy();
  });

  it('switches from a dark system theme to light with one press', () => {
    window.matchMedia = vi.fn().mockReturnValue({ matches: true, addEventListener: vi.fn(), removeEventListener: vi.fn() });
    open('/');
    const button = screen.getByTestId('theme-button');
    expect(button.textContent).toBe('Dark Mode');
    fireEvent.click(button);
    expect(localStorage.getItem('ui-theme')).toBe('light');
    expect(button.textContent).toBe('Light Mode');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    delete (window as Partial<Window>).matchMedia;
  });

  it('closes configuration pages, but not the System page, for firmware older than 1.0.0', async () => {
    const pedal = new FakePedal();
    pedal.firmware = { ...pedal.firmware!, major: 0, minor: 9 };
    open('/dashboard/travel', pedal);
    const view = await screen.findByTestId('compatibility-view', {}, { timeout: 5000 });
    expect(view.textContent).toContain('Your pedal runs firmware 0.9.0. This configurator needs firmware 1.0.0 or newer.');
    fireEvent.click(within(view).getByRole('button'));
    // The System page comes in its own file: the first visit waits for it.
    expect(await screen.findByText('Manage hardware firmware, system drivers, and view device identity.', {}, { timeout: 5000 })).toBeTruthy();
    expect(screen.queryByTestId('compatibility-view')).toBeNull();
  });

  it('shows a failing page with a reset that keeps brake zeros and saved plots', () => {
    const Broken = () => {
      throw new Error('bad stored setup');
    };
    render(
      <PageErrorBoundary insideDashboard={false}>
        <Broken />
      </PageErrorBoundary>,
    );
    expect(screen.getByText("This page couldn't be shown")).toBeTruthy();
    expect(screen.getByText('bad stored setup')).toBeTruthy();
    expect(screen.getByText('Try again')).toBeTruthy();

    for (const key of ['vktBrakeSetupByPedal', 'vktBetaSession.brake.referenceRadius', 'vkt_brake_zero_by_pedal', 'vkt_saved_plots']) {
      localStorage.setItem(key, '{}');
    }
    sessionStorage.setItem('vktBetaSession.brakeStart', '1');
    const reload = vi.fn();
    resetAppData(reload);
    expect(Object.keys(localStorage).sort()).toEqual(['vkt_brake_zero_by_pedal', 'vkt_saved_plots']);
    expect(sessionStorage.length).toBe(0);
    expect(reload).toHaveBeenCalled();
  });
});

describe('calibration wizard', { timeout: 20000 }, () => {
  const wizard = () => screen.queryByTestId('calibration-wizard');
  // The wizard comes in its own file, a moment after the dashboard.
  const wizardShown = () => screen.findByTestId('calibration-wizard', {}, { timeout: 5000 });

  it.each([
    { name: 'opens for an owner who has not declined it', skip: null, path: '/dashboard', open: true },
    { name: 'stays closed after "Do not ask me this again"', skip: 'true', path: '/dashboard', open: false },
    { name: 'opens from the address even so', skip: 'true', path: '/dashboard?wizard=true', open: true },
  ])('$name', async ({ skip, path, open: opens }) => {
    if (skip) localStorage.setItem('vkt_skip_wizard', skip);
    open(path);
    await dashboardReady();
    if (opens) await wizardShown();
    else expect(wizard()).toBeNull();
  });

  it('closes for this visit, takes wizard=true out of the address, and the sidebar button opens it again', async () => {
    open('/dashboard?wizard=true');
    await dashboardReady();
    fireEvent.click(within(await wizardShown()).getByText('Close Wizard'));
    expect(wizard()).toBeNull();
    expect(window.location.search).toBe('');
    fireEvent.click(within(screen.getByTestId('sidebar')).getByTitle('Calibration Wizard'));
    expect(await wizardShown()).toBeTruthy();
    expect(window.location.search).toBe('?wizard=true');
  });

  it('stores "Do not ask me this again" at once and removes it when unticked', async () => {
    open('/dashboard');
    await dashboardReady();
    const skip = within(await wizardShown()).getByTestId('wizard-skip');
    fireEvent.click(skip);
    expect(localStorage.getItem('vkt_skip_wizard')).toBe('true');
    fireEvent.click(skip);
    expect(localStorage.getItem('vkt_skip_wizard')).toBeNull();
  });
});

describe('dashboard', { timeout: 20000 }, () => {
  it('shows the live outputs and the state of the profile', async () => {
    open('/dashboard');
    const bar = await dashboardReady();
    expect(bar.textContent).toContain('PROFILE ACTIVE: P1 (PROFILE 1)');
    expect(screen.getByTestId('apply').textContent).toBe('Applied');
    await vi.waitFor(() => expect(screen.getByTestId('active-output-ch2-value').textContent).toBe('32,768 / 65,535'), { timeout: 3000 });
    expect(screen.getByTestId('active-output-ch1-percent').textContent).toBe('25.00%');
    expect(screen.queryByTestId('unapplied-output-ch1')).toBeNull();
  });

  it('commits a typed brake force on Enter or when the field is left, and keeps the value for text without a number', async () => {
    localStorage.setItem('vkt_skip_wizard', 'true');
    open('/dashboard');
    await dashboardReady();
    // The fake pedal's slot 1: brake 9,000,001 to 11,000,001 with a brake zero of 8,800,000.
    const start = screen.getByTestId<HTMLInputElement>('start-ch2-field');
    const end = screen.getByTestId<HTMLInputElement>('end-ch2-field');
    expect([start.value, end.value]).toEqual(['19.0', '209.1']);
    expect(screen.getByTestId('start-ch2-label').textContent).toBe('Min Force (kg)');

    const type = (field: HTMLInputElement, text: string, commit: 'Enter' | 'blur') => {
      fireEvent.focus(field);
      fireEvent.change(field, { target: { value: text } });
      if (commit === 'Enter') fireEvent.keyDown(field, { key: 'Enter' });
      fireEvent.blur(field);
    };
    type(start, 'abc', 'blur');
    expect(start.value).toBe('19.0');
    expect(screen.queryByText('Unapplied Changes')).toBeNull();

    type(start, '25 kg', 'Enter');
    expect(start.value).toBe('25.0');
    expect(end.value).toBe('209.1');
    // An end below the start stops just above it.
    type(end, '3', 'blur');
    expect(end.value).toBe('25.0');
    expect(screen.getByText('Unapplied Changes')).toBeTruthy();
  });

  it('applies edits and reports what the pedal did not keep', async () => {
    const pedal = new FakePedal();
    const { postMessage } = open('/dashboard', pedal);
    await dashboardReady();
    press('end-ch2-minus');
    expect(screen.getByTestId('apply').textContent).toBe('Apply Configuration (P1: PROFILE 1)');
    expect(screen.getByText('Unapplied Changes')).toBeTruthy();
    expect(screen.getByTestId('unapplied-output-ch2')).toBeTruthy();
    expect(screen.getByTestId('revert')).toBeTruthy();

    pedal.keepActivePreset = false;
    pedal.activeCurve = 0;
    fireEvent.click(screen.getByTestId('apply'));
    const problem = await screen.findByTestId('save-problem');
    expect(problem.textContent).toContain('Not saved');
    expect(problem.textContent).toContain(
      "The pedal didn't keep the active curve (it is on the linear curve) for profile 1. Your changes are still here: check them and apply again.",
    );
    expect(sent(postMessage)).toContainEqual({ cmd: 'write_curve', args: expect.objectContaining({ slot: 1 }) as unknown });
    // The pedal kept the calibration, so only the active profile is left to apply.
    expect(screen.queryByText('Unapplied Changes')).toBeNull();
    expect(screen.getByTestId('apply').textContent).toBe('Apply Configuration (P1: PROFILE 1)');
  });

  it('asks before the window closes over unapplied changes', async () => {
    const { postMessage } = open('/dashboard');
    await dashboardReady();
    await vi.waitFor(() => expect(sent(postMessage)).toContainEqual({ host: 'close_guard', on: true }));
    const requestClose = () => act(() => window.__vktBridge!.receive({ event: 'vkt://close-requested', payload: null }));
    const closes = () => sent(postMessage).filter((message) => (message as { host?: string }).host === 'close_window').length;

    press('start-ch1-plus');
    requestClose();
    const dialog = await screen.findByTestId('unapplied-changes-dialog');
    expect(dialog.textContent).toContain('Closing the app discards your unapplied changes to P1.');
    fireEvent.click(within(dialog).getByText('Stay Here'));
    expect(closes()).toBe(0);

    requestClose();
    fireEvent.click(within(await screen.findByTestId('unapplied-changes-dialog')).getByText('Discard & Close'));
    await vi.waitFor(() => expect(closes()).toBe(1));
  });
});
