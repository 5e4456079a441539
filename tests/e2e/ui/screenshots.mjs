// Takes the screenshots in docs/screenshots with the simulated pedal and its foot, light and dark: Setup,
// the dashboard with Advanced Debug and the simulated pedal panel, the curve cards, the profile panel, the
// curve editor and the calibration wizard's steps.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHarness } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
mkdirSync(folder, { recursive: true });
const TIMEOUT = { timeout: 15000 };

for (const theme of ['light', 'dark']) {
  const harness = await startHarness({ colorScheme: theme });
  try {
    const { page } = harness;
    const shot = (name) => page.screenshot({ path: path.join(folder, `${name}-${theme}.png`) });
    // The foot through the simulated pedal panel's sliders, as a user moves it.
    const slide = async (key, percent) => {
      await page.getByTestId(`simulated-travel-${key}`).fill(String(percent));
      await page.waitForTimeout(300);
    };
    const wizard = page.getByTestId('calibration-wizard');
    const press = (name) => wizard.getByRole('button', { name, exact: true }).click();

    // A slot with a name of the owner's own, for the wizard's overwrite warning.
    await harness.core.call('connect_device', { vid: 1155, pid: 42357 });
    await harness.core.call('write_preset_name', { slotId: 2, name: 'GT3 Endurance' });
    await harness.open('/');
    await page.evaluate(() => localStorage.setItem('vktBackgroundRefreshHz', '0'));
    await page.getByTestId('connect').waitFor();
    await page.evaluate(() => document.fonts.ready);
    await shot('setup');

    await page.getByTestId('connect').click();
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
    await wizard.getByTestId('detect-ch3').filter({ hasText: 'DETECTED' }).waitFor(TIMEOUT);
    await page.waitForTimeout(500);
    await shot('wizard-welcome');
    await press('Close Wizard');

    // An edit, so that the apply bar and the "Unapplied Output" meters show; Advanced Debug for the range bars.
    const brakeEnd = page.getByTestId('end-ch2-field');
    await brakeEnd.fill((Number(await brakeEnd.inputValue()) * 0.8).toFixed(1));
    await brakeEnd.press('Enter');
    await page.getByTestId('advanced-debug').click();
    await page.getByTestId('simulated-pedal-toggle').click();
    await page.waitForTimeout(1500);
    await shot('dashboard');

    // A shaped throttle curve, so that the cards show one of each.
    await page.getByTestId('simulated-pedal-toggle').click();
    await page.getByTestId('advanced-debug').click();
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
    await shot('curve-editor');
    await editor.getByRole('button', { name: 'Close' }).click();
    await page.getByTestId('advanced-debug').click();
    await page.getByTestId('simulated-pedal-toggle').click();

    await page.getByTestId('simulated-feet-off').click();
    await page.getByRole('button', { name: 'Calibration Wizard' }).click();
    await press('Start Calibration');
    await page.waitForTimeout(300);
    await press('Set Base Minimums');
    await wizard.getByTestId('wizard-step-title').filter({ hasText: 'Remove Brake Slack' }).waitFor(TIMEOUT);
    await slide('ch2', 5);
    await press('Set Brake Deadzone');
    await wizard.getByTestId('wizard-step-title').filter({ hasText: 'Throttle Limit' }).waitFor(TIMEOUT);
    await slide('ch2', 0);
    await slide('ch3', 100);
    await slide('ch3', 62);
    await page.waitForTimeout(500);
    await shot('wizard-throttle');
    await slide('ch3', 0);
    await press('Confirm Throttle');
    await slide('ch2', 70);
    await slide('ch2', 45);
    await page.waitForTimeout(500);
    await shot('wizard-brake');
    await slide('ch2', 0);
    await press('Confirm Brake Force');
    await press('Skip Clutch');
    await page.getByTestId('simulated-pedal-toggle').click();
    await wizard.getByTestId('wizard-slot-2').click();
    await page.waitForTimeout(300);
    await shot('wizard-save');
  } finally {
    await harness.stop();
  }
}
console.log(`Screenshots in ${folder}`);
