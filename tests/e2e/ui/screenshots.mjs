// Takes the screenshots in docs/screenshots: Setup and the dashboard, light and dark, with the simulated
// pedal. Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHarness } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
mkdirSync(folder, { recursive: true });

for (const theme of ['light', 'dark']) {
  const harness = await startHarness({ colorScheme: theme });
  try {
    const { page } = harness;
    await harness.open('/');
    await page.getByTestId('connect').waitFor();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: path.join(folder, `setup-${theme}.png`) });

    await page.getByTestId('connect').click();
    await page.waitForURL('**/dashboard', { timeout: 15000 });
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor({ timeout: 15000 });
    // An edit, so that the apply bar and the "Unapplied Output" meters show.
    const brakeEnd = page.getByTestId('end-ch2-field');
    await brakeEnd.fill((Number(await brakeEnd.inputValue()) * 0.8).toFixed(1));
    await brakeEnd.press('Enter');
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(folder, `dashboard-${theme}.png`) });
  } finally {
    await harness.stop();
  }
}
console.log(`Screenshots in ${folder}`);
