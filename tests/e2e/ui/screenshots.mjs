// Takes the screenshots in docs/screenshots: Setup, the dashboard, the profile panel, the curve cards and the
// curve editor, light and dark, with the simulated pedal.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots.mjs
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

    // A shaped throttle curve, so that the cards show one of each.
    await page.getByTestId('curve-card-ch3').hover();
    await page.getByTestId('launch-editor-ch3').click();
    const editor = page.getByTestId('curve-editor');
    await editor.getByTestId('preset-s-curve').click();
    await editor.getByTestId('aggressiveness-factor').fill('2.2');
    await editor.getByRole('button', { name: 'Apply to Config' }).click();
    await editor.waitFor({ state: 'detached' });
    await page.mouse.move(5, 5);
    await page.getByTestId('curve-cards').screenshot({ path: path.join(folder, `curve-cards-${theme}.png`) });

    await page.getByTestId('profiles-toggle').click();
    await page.getByTestId('profiles-grid').waitFor();
    await page.getByTestId('profile-panel').screenshot({ path: path.join(folder, `profile-panel-${theme}.png`) });
    await page.getByTestId('profiles-toggle').click();

    // The brake's editor, with a node held after a drag: its labels and projection lines show.
    await page.getByTestId('open-editor-ch2').click();
    await editor.getByTestId('preset-exp').click();
    const plot = await editor.getByTestId('editor-plot').boundingBox();
    const node = await editor.getByTestId('curve-node-6').boundingBox();
    await page.mouse.move(node.x + node.width / 2, node.y + node.height / 2);
    await page.mouse.down();
    await page.mouse.move(node.x + node.width / 2, plot.y + plot.height * 0.6, { steps: 5 });
    await page.mouse.up();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(folder, `curve-editor-${theme}.png`) });
    await editor.getByRole('button', { name: 'Close' }).click();
  } finally {
    await harness.stop();
  }
}
console.log(`Screenshots in ${folder}`);
