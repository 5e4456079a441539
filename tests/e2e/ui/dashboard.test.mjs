// The interface in Chromium against the real core and its simulated pedal.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };

async function toDashboard(harness, { compatible = true } = {}) {
  const { page } = harness;
  await harness.open('/');
  await page.getByTestId('connect').click();
  await page.waitForURL('**/dashboard', TIMEOUT);
  if (compatible) {
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
    // The calibration wizard greets an owner who hasn't declined it; these tests work on the dashboard.
    await page.getByRole('button', { name: 'Close Wizard' }).click(TIMEOUT);
  }
}

const applyText = (page) => page.getByTestId('apply').textContent();
// The profile being edited is the active one until another is loaded.
const activeSlot = async (page) => Number(/P(\d+)/.exec(await page.getByTestId('active-profile').textContent())[1]);
// A text of a channel card's start or end row, as the user reads it.
const shown = (page, id) => page.getByTestId(id).first().evaluate((element) => element.value ?? element.textContent);

describe('with the simulated pedal', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.stop());

  test('opened at the program\'s start page, draws Setup in the script\'s own first render', async () => {
    const { page } = harness;
    // What the page holds when its scripts have run (before DOMContentLoaded): a redirect would leave it
    // empty until a later render, and the window would draw empty frames meanwhile.
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        window.__atContentLoaded = { path: location.pathname, content: !!document.querySelector('[data-testid="connect"]') };
      });
    });
    await harness.open('/index.html');
    await page.getByTestId('connect').waitFor(TIMEOUT);
    assert.deepEqual(await page.evaluate(() => window.__atContentLoaded), { path: '/', content: true });
  });

  test('connects from Setup, shows the profile and moving meters', async () => {
    const { page } = harness;
    await toDashboard(harness);
    assert.match(await page.getByTestId('active-profile').textContent(), /^PROFILE ACTIVE: P\d+ \(.+\)$/);
    assert.equal(await applyText(page), 'Applied');

    const outputs = async () =>
      Promise.all(['ch1', 'ch2', 'ch3'].map((key) => page.getByTestId(`active-output-${key}-value`).textContent()));
    const first = await outputs();
    await page.waitForFunction(
      (before) => ['ch1', 'ch2', 'ch3'].some((key, i) => document.querySelector(`[data-testid="active-output-${key}-value"]`)?.textContent !== before[i]),
      first,
      TIMEOUT,
    );
    for (const text of await outputs()) assert.match(text, /^[\d,]+ \/ 65,535$/);
    const lines = harness.logLines();
    assert.ok(lines.includes('[Setup] Connection Established successfully.'));
    assert.ok(lines.includes('[Telemetry] Telemetry loop initialized successfully.'));
    assert.deepEqual(harness.pageErrors, []);
  });

  test('applies an edited value to the pedal', async () => {
    const { page, core } = harness;
    const slot = await activeSlot(page);
    const before = (await core.call('read_calibration', { slot })).ok;
    await page.getByTestId('start-ch3-plus').click();
    await page.getByText('Unapplied Changes').waitFor();
    await page.getByTestId('unapplied-output-ch3').waitFor();
    assert.match(await applyText(page), /^Apply Configuration \(P\d+: .+\)$/);

    await page.getByTestId('apply').click();
    await page.getByTestId('apply').filter({ hasText: 'Applied Successfully' }).waitFor(TIMEOUT);
    const after = (await core.call('read_calibration', { slot })).ok;
    assert.equal(after.ch3_offset, before.ch3_offset + 250);
    assert.equal(await page.getByText('Unapplied Changes').count(), 0);
  });

  test('reverts edits', async () => {
    const { page } = harness;
    const slot = await activeSlot(page);
    const before = await shown(page, 'start-ch2-field');
    await page.getByTestId('start-ch2-plus').click();
    assert.notEqual(await shown(page, 'start-ch2-field'), before);
    await page.getByTestId('revert').click();
    await page.getByText('Unapplied Changes').waitFor({ state: 'detached', ...TIMEOUT });
    assert.equal(await shown(page, 'start-ch2-field'), before);
    assert.ok(harness.logLines().includes(`[Telemetry] Reverting changes, fetching preset ${slot} from hardware.`));
  });

  test('holds the window open over unapplied changes until the user discards them', async () => {
    const { page, hostCalls } = harness;
    assert.ok(hostCalls.some((call) => call.host === 'close_guard' && call.on === true));
    const closes = () => hostCalls.filter((call) => call.host === 'close_window').length;
    await page.getByTestId('start-ch2-plus').click();
    harness.push({ event: 'vkt://close-requested', payload: null });
    const dialog = page.getByTestId('unapplied-changes-dialog');
    await dialog.waitFor(TIMEOUT);
    assert.match(await dialog.textContent(), /Closing the app discards your unapplied changes to P\d+\./);
    await dialog.getByText('Stay Here').click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(closes(), 0);

    harness.push({ event: 'vkt://close-requested', payload: null });
    await dialog.getByText('Discard & Close').click();
    await page.waitForFunction(() => true);
    for (let i = 0; i < 50 && closes() === 0; i++) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(closes(), 1);
  });
});

describe('with a pedal that acknowledges the choice of the active profile but keeps the old one', () => {
  let harness;
  before(async () => {
    harness = await startHarness({ coreArgs: ['--simulated-pedal', '--simulated-fault=ignore-active-preset'] });
  });
  after(async () => harness?.stop());

  test('reports exactly what the pedal did not keep, and keeps the edits', async () => {
    const { page, core } = harness;
    await toDashboard(harness);
    const slot = await activeSlot(page);
    // The pedal starts on the linear curve, so the initial sync already meets the fault.
    const syncLost = `[Telemetry] The pedal didn't keep the initial sync: its active curve is 0, not ${slot}.`;
    for (let i = 0; i < 100 && !harness.logLines().includes(syncLost); i++) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(harness.logLines().includes(syncLost), harness.logLines().join('\n'));
    const scale = (await core.call('read_calibration', { slot })).ok.ch1_scale + 250;
    await page.getByTestId('end-ch1-plus').click();
    const endShown = await shown(page, 'end-ch1-value');
    await page.getByTestId('apply').click();

    const problem = page.getByTestId('save-problem');
    await problem.waitFor(TIMEOUT);
    assert.equal(
      (await problem.textContent()).replace(/^Not saved/, ''),
      `The pedal didn't keep the active curve (it is on the linear curve) for profile ${slot}. Your changes are still here: check them and apply again.`,
    );
    // What did stick is written, and the edits are still there to apply again.
    assert.equal((await core.call('read_calibration', { slot })).ok.ch1_scale, scale);
    assert.equal(await shown(page, 'end-ch1-value'), endShown);
    assert.match(await applyText(page), /^Apply Configuration \(P\d+: .+\)$/);
    assert.ok(harness.logLines().some((line) => line.startsWith("[Telemetry] Hardware apply failed: The pedal didn't keep the active curve")));
  });
});

describe('with a pedal on firmware 0.9.0', () => {
  let harness;
  before(async () => {
    harness = await startHarness({ coreArgs: ['--simulated-pedal=0.9.0'] });
  });
  after(async () => harness?.stop());

  test('closes the configuration pages and only watches the pedal', async () => {
    const { page } = harness;
    await toDashboard(harness, { compatible: false });
    const view = page.getByTestId('compatibility-view');
    await view.waitFor(TIMEOUT);
    const text = await view.textContent();
    assert.ok(text.includes('Pedal firmware update needed'));
    assert.ok(text.includes('Your pedal runs firmware 0.9.0. This configurator needs firmware 1.0.0 or newer.'));
    assert.ok(text.includes('Update the pedal on System & Diagnostics. Until then, the configuration pages are closed.'));

    await page.getByRole('link', { name: 'Travel Analyzer (Beta)' }).click();
    await view.waitFor();
    await view.getByRole('button', { name: 'Go to System & Diagnostics' }).click();
    await page.getByText('Manage hardware firmware, system drivers, and view device identity.').waitFor();
    assert.equal(await view.count(), 0);
    assert.ok(harness.logLines().includes("[Telemetry] This app and firmware 0.9.0 don't work together: update the firmware."));
    assert.ok(!harness.logLines().some((line) => line.startsWith('[Telemetry] Fetching hardware calibration data')));
  });
});
