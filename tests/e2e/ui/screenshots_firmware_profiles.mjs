// Takes the screenshots of a firmware update that reset two profiles, light and dark: the run's offer to
// restore them, and the restored profiles. The simulated pedal's update resets profiles 2 and 3
// (--simulated-fault=update-resets-profiles), against the local maker server's demo firmware list.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots_firmware_profiles.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { programReplaying } from '../support/flash_program.mjs';
import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
mkdirSync(folder, { recursive: true });
const WAIT = { timeout: 90000 };
const shot = (page, name, theme) => page.screenshot({ path: path.join(folder, `${name}-${theme}.png`) });

const server = await startMakerServer({ demo: true, tls: true });
const copy = programReplaying('ok');
try {
  for (const theme of ['light', 'dark']) {
    const harness = await startHarness({
      colorScheme: theme,
      env: server.env,
      program: copy.program,
      coreArgs: ['--simulated-pedal=1.3.2', '--simulated-fault=update-resets-profiles'],
      viewport: { width: 1280, height: 900 },
    });
    try {
      const { page } = harness;
      await page.addInitScript(() => localStorage.setItem('vkt_skip_wizard', 'true'));
      await harness.toDashboard();
      for (const [slot, name] of [[2, 'Road'], [3, 'Rally']]) await harness.core.call('write_preset_name', { slotId: slot, name });
      await page.getByRole('link', { name: 'System & Diagnostics' }).click();
      const card = page.getByTestId('pedal-firmware');
      await card.getByTestId('firmware-select').waitFor(WAIT);
      const option = await card.locator('option', { hasText: /^1\.4\.0/ }).getAttribute('value');
      await card.getByTestId('firmware-select').selectOption(option);
      await card.getByTestId('firmware-install').click();
      await page.getByTestId('firmware-confirm-dialog').getByRole('button', { name: 'Update' }).click();
      const run = page.getByTestId('firmware-run-dialog');
      await run.getByTestId('firmware-restore-profiles').waitFor(WAIT);
      await page.evaluate(() => document.fonts.ready);
      await shot(page, 'firmware-profiles-offer', theme);
      await run.getByTestId('firmware-restore-profiles').click();
      await run.getByText('Restored profiles 2 and 3').waitFor(WAIT);
      await shot(page, 'firmware-profiles-restored', theme);
    } finally {
      await harness.stop();
    }
  }
} finally {
  await server.stop();
  copy.remove();
}
console.log(`Screenshots in ${folder}`);
