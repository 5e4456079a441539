// A firmware update that resets two profiles, in Chromium against the real core and the local maker server:
// the update run keeps a copy of the profiles before the flash, finds the two the new firmware reset, offers
// them back and restores them only when asked; the pedal then holds them as before, and the session shows
// them.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { programReplaying } from '../support/flash_program.mjs';
import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
const CURVE = [0, 800, 2400, 4800, 8000, 12000, 16800, 22400, 28800, 34800, 40400, 45600, 50400, 54800, 58800, 62400, 65535];

let server;
let copy;
let harness;
before(async () => {
  server = await startMakerServer({ demo: true, tls: true });
  copy = programReplaying('ok');
  harness = await startOnDashboard({
    program: copy.program,
    env: server.env,
    coreArgs: ['--simulated-pedal=1.3.2', '--simulated-fault=update-resets-profiles'],
  });
});
after(async () => {
  await harness?.stop();
  copy?.remove();
  server?.stop();
});

async function pedalProfile(slot) {
  const [name, curves] = await Promise.all([
    harness.core.call('read_preset_name', { slotId: slot }),
    harness.core.call('read_curve', { slot }),
  ]);
  return { name: name.ok, curves: curves.ok };
}

test('restores the two profiles a firmware update reset, when asked, and reads them back equal', { timeout: 150000 }, async () => {
  const { page } = harness;
  for (const [slot, name] of [[2, 'Road'], [3, 'Rally'], [5, 'Drift']]) {
    assert.ok('ok' in (await harness.core.call('write_preset_name', { slotId: slot, name })));
    assert.ok('ok' in (await harness.core.call('write_curve', { slot, accelerator: CURVE, brake: CURVE, clutch: CURVE })));
  }
  const before = await Promise.all([2, 3, 5].map(pedalProfile));

  await page.getByRole('link', { name: 'System & Diagnostics' }).click();
  const card = page.getByTestId('pedal-firmware');
  await card.getByTestId('firmware-select').waitFor(TIMEOUT);
  const option = await card.locator('option', { hasText: /^1\.4\.0/ }).getAttribute('value');
  await card.getByTestId('firmware-select').selectOption(option);
  await card.getByTestId('firmware-install').click();
  await page.getByTestId('firmware-confirm-dialog').getByRole('button', { name: 'Update' }).click();

  const run = page.getByTestId('firmware-run-dialog');
  await run.getByRole('heading', { name: 'Firmware updated' }).waitFor({ timeout: 90000 });
  const states = await run.locator('li[data-step]').evaluateAll((items) => items.map((item) => `${item.dataset.step}:${item.dataset.state}`));
  assert.deepEqual(states, ['drivers:done', 'download:done', 'backup:done', 'detach:done', 'write:done', 'restart:done', 'verify:done', 'profiles:done']);
  const check = run.getByTestId('firmware-profiles-check');
  assert.equal(await check.getAttribute('data-state'), 'offered');
  assert.match(await check.textContent(), /^The new firmware reset profiles 2 \(Road\) and 3 \(Rally\)\.A copy from before the update \(firmware 1\.3\.2\) is kept on this computer\./);

  // Nothing is written back unasked: the pedal holds what the update left.
  const reset = await pedalProfile(2);
  assert.equal(reset.name, '');
  assert.notDeepEqual(reset.curves, before[0].curves);
  assert.deepEqual(await pedalProfile(5), before[2], 'profile 5 was not reset');

  await run.getByTestId('firmware-restore-profiles').click();
  await check.filter({ hasText: 'Restored profiles 2 and 3 from the copy and read them back from the pedal.' }).waitFor(TIMEOUT);
  assert.deepEqual(await Promise.all([2, 3, 5].map(pedalProfile)), before);

  await run.getByTestId('firmware-log-toggle').click();
  const log = await run.getByTestId('firmware-log').textContent();
  assert.match(log, /Kept a copy of the profiles and brake settings \(firmware 1\.3\.2\)\./);
  await run.locator('button', { hasText: /^Close$/ }).click();

  // The session read the profiles afresh after the restore.
  await page.getByRole('link', { name: 'Calibration & Curves' }).click();
  await page.getByTestId('profiles-toggle').click(TIMEOUT);
  await page.getByTestId('profile-panel').getByText('Rally').first().waitFor(TIMEOUT);
  const lines = harness.logLines();
  assert.ok(lines.some((line) => line.startsWith('[Flasher] The new firmware changed profiles 2, 3;')), lines.join('\n'));
  assert.ok(lines.includes('[Flasher] Restored profiles 2, 3 from the copy.'));
  assert.deepEqual(harness.pageErrors, []);
});
