// The brake in kilograms in Chromium against the real core and tools/maker-server's mechanism model: the
// standard correction fetched from the server, the brake zero measured with the simulated foot, and foot
// force mode written to the simulated pedal, switched off and on, and read back; and the pedal firmware
// without foot force mode.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
// The simulated brake's sensor at rest (pedal/simulated_inputs.h).
const BRAKE_REST = 8_400_000;

async function connect(harness) {
  const { page } = harness;
  await harness.open('/');
  // A headless page never has the focus: "Full" keeps the live values at the display rate (see calibration).
  await page.evaluate(() => {
    localStorage.setItem('vktBackgroundRefreshHz', '0');
    // These tests work on the dashboard, not in the calibration wizard that greets a new owner.
    localStorage.setItem('vkt_skip_wizard', 'true');
  });
  await page.getByTestId('connect').click();
  await page.waitForURL('**/dashboard', TIMEOUT);
  await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
}

describe('brake force with the maker server', () => {
  let server;
  let harness;
  let page;
  const written = [];

  before(async () => {
    server = await startMakerServer();
    harness = await startHarness({ env: { VKT_SERVER_URL: server.baseUrl } });
    page = harness.page;
    harness.override('write_brake_linearization', (real, args) => {
      written.push(args.linearization);
      return real;
    });
    await connect(harness);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('shows the brake in kgf from the standard correction, estimated until the zero is measured', async () => {
    const force = page.getByTestId('brake-force');
    await force.filter({ hasText: /^≈ \d+\.\d KGF$/ }).waitFor(TIMEOUT);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vktStandardBrakeCorrection')));
    assert.equal(typeof stored.modelVersion, 'string');
    assert.equal(stored.footKgf.length >= 2, true);
    await page.getByTestId('brake-estimated').filter({ hasText: 'Estimated: Measure zero point on the Mechanical Setup page makes it exact.' }).waitFor();
    await force.hover();
    await page.getByRole('tooltip').filter({ hasText: "Foot force for VKT's standard brake setup." }).waitFor(TIMEOUT);
    await page.mouse.move(0, 0);
  });

  test('measures the brake zero with the foot off the simulated brake and keeps it in the pedal', async () => {
    const feet = await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
    assert.ok(feet.ok, JSON.stringify(feet));
    await page.getByTestId('advanced-debug').click();
    await page.getByTestId('zero-brake').click();
    const dialog = page.getByTestId('brake-zero-dialog');
    await dialog.getByRole('heading', { name: 'Brake Zero Calibration' }).waitFor();
    await dialog.getByTestId('filtered-brake-raw').filter({ hasText: '8,400,000' }).waitFor(TIMEOUT);
    for (let attempt = 1; attempt <= 3; attempt++) {
      await dialog.getByTestId('set-zero-point').click();
      const saved = dialog.getByText('Zero Point Saved');
      const problem = dialog.getByTestId('brake-zero-problem');
      await saved.or(problem).waitFor(TIMEOUT);
      if (await saved.count()) break;
      assert.match(await problem.textContent(), /too few readings/);
    }
    await dialog.getByText('The zero point is stored on your pedal, so it stays with the pedal on every computer.', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Finish' }).click();
    assert.deepEqual(await harness.core.call('read_brake_zero'), { ok: BRAKE_REST });
    await page.getByTestId('brake-estimated').waitFor({ state: 'detached' });
    await page.getByTestId('brake-force').filter({ hasText: /^\d+\.\d KGF$/ }).waitFor(TIMEOUT);
  });

  test('writes the foot force table, turns foot force mode off and on, and the pedal keeps each table', async () => {
    // The table is written for the brake's setup on the Mechanical Setup page.
    await page.getByRole('link', { name: 'Mechanical Setup' }).click();
    await page.getByTestId('tab-brake').click();
    await page.getByTestId('pedal-brake').getByTestId('foot-force-on').click();
    await page.getByTestId('foot-force-mode-note').filter({ hasText: 'Saved on your pedal.' }).waitFor(TIMEOUT);
    await page.getByRole('link', { name: 'Calibration & Curves' }).click();
    const toggle = page.getByTestId('foot-force-mode');
    await toggle.and(page.locator('[data-state="checked"]')).waitFor(TIMEOUT);
    const built = written.at(-1);
    const correction = await page.evaluate(() => JSON.parse(localStorage.getItem('vktStandardBrakeCorrection')));
    assert.equal(built.footCenti.length, 65);
    assert.equal(built.tableId, parseInt(correction.tableId, 16));
    assert.ok(built.footCenti.every((entry, i) => i === 0 || entry >= built.footCenti[i - 1]));
    assert.deepEqual((await harness.core.call('read_brake_linearization')).ok, built);

    await page.getByTestId('brake-force').hover();
    await page.getByRole('tooltip').filter({ hasText: 'Foot force from foot force mode on your pedal.' }).waitFor(TIMEOUT);
    await page.mouse.move(0, 0);

    await toggle.click();
    await toggle.and(page.locator('[data-state="unchecked"]')).waitFor(TIMEOUT);
    assert.deepEqual((await harness.core.call('read_brake_linearization')).ok, { ...built, enabled: false });
    await toggle.click();
    await toggle.and(page.locator('[data-state="checked"]')).waitFor(TIMEOUT);
    assert.deepEqual((await harness.core.call('read_brake_linearization')).ok, built);
  });

  test('a table the pedal refuses leaves foot force mode as it was and says why', async () => {
    harness.override('write_brake_linearization', () => ({ error: 'Failed to save brake linearization: stalled' }), { instead: true });
    try {
      await page.getByTestId('foot-force-mode').click();
      await page.getByTestId('foot-force-problem').filter({ hasText: "Couldn't turn foot force mode off: Failed to save brake linearization: stalled" }).waitFor(TIMEOUT);
      await page.getByTestId('foot-force-mode').and(page.locator('[data-state="checked"]')).waitFor();
      assert.equal((await harness.core.call('read_brake_linearization')).ok.enabled, true);
      assert.ok(harness.logLines().some((line) => line.includes('[Calibrator] Turning foot force mode off failed:')));
    } finally {
      harness.clearOverride('write_brake_linearization');
    }
  });
});

describe('firmware 1.0.0', () => {
  let harness;
  after(async () => harness?.stop());

  test('has no foot force mode, shows the brake in sensor kg and cannot choose its response', async () => {
    harness = await startHarness({ coreArgs: ['--simulated-pedal=1.0.0'] });
    await connect(harness);
    const { page } = harness;
    await page.getByTestId('brake-force').filter({ hasText: /^≈ \d+\.\d KG$/ }).waitFor(TIMEOUT);
    await page.getByTestId('advanced-debug').click();
    await page.getByTestId('no-foot-force-mode').filter({ hasText: "This pedal's firmware has no foot force mode" }).waitFor(TIMEOUT);
    await assert.rejects(page.getByTestId('foot-force-mode').waitFor({ timeout: 500 }));
    // Nor can it choose its response.
    await page.getByRole('link', { name: 'System & Diagnostics' }).click();
    await page
      .getByTestId('pedal-response')
      .getByText('Choosing the response needs pedal firmware 1.2.0 or newer; your pedals run 1.0.0. Update them under Firmware Update below.')
      .waitFor(TIMEOUT);
  });
});
