// Takes the brake and System page screenshots in docs/screenshots, light and dark, against the simulated pedal
// and tools/maker-server's mechanism model: the brake card in foot force mode, the "Brake Zero Calibration"
// dialog, the System page's "Pedal Response" and "Reading Reference" cards, and the Travel Analyzer.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots_brake.mjs
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
const TIMEOUT = { timeout: 15000 };
const server = await startMakerServer();
try {
  for (const theme of ['light', 'dark']) {
    const harness = await startHarness({ colorScheme: theme, env: { VKT_SERVER_URL: server.baseUrl } });
    try {
      const { page } = harness;
      const shot = (name, target = page) => target.screenshot({ path: path.join(folder, `${name}-${theme}.png`) });
      await harness.open('/');
      await page.evaluate(() => {
        localStorage.setItem('vktBackgroundRefreshHz', '0');
        localStorage.setItem('vkt_skip_wizard', 'true');
      });
      await page.getByTestId('connect').click();
      await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
      await page.getByTestId('brake-force').filter({ hasText: 'KGF' }).waitFor(TIMEOUT);
      await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
      await page.getByTestId('advanced-debug').click();

      await page.getByTestId('zero-brake').click();
      const dialog = page.getByTestId('brake-zero-dialog');
      await dialog.getByTestId('filtered-brake-raw').filter({ hasText: '8,400,000' }).waitFor(TIMEOUT);
      await shot('brake-zero-dialog');
      // A loaded machine may deliver too few readings for one measurement: measured again.
      for (let attempt = 1; attempt <= 3 && !(await dialog.getByText('Zero Point Saved').count()); attempt++) {
        await dialog.getByTestId('set-zero-point').click();
        await dialog.getByText('Zero Point Saved').or(dialog.getByTestId('brake-zero-problem')).waitFor(TIMEOUT);
      }
      await dialog.getByRole('button', { name: 'Finish' }).click();

      await page.getByRole('link', { name: 'Mechanical Setup' }).click();
      await page.getByTestId('tab-brake').click();
      await page.getByTestId('pedal-brake').getByTestId('foot-force-on').click();
      await page.getByTestId('foot-force-mode-note').waitFor(TIMEOUT);
      await page.getByRole('link', { name: 'Calibration & Curves' }).click();
      await page.getByTestId('foot-force-mode').and(page.locator('[data-state="checked"]')).waitFor(TIMEOUT);
      await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0.3 }, { travel: 0.45 }, { travel: 0.6 }], noise: 0 });
      await page.waitForTimeout(800);
      await shot('brake-card', page.getByTestId('channel-ch2'));

      await page.getByRole('link', { name: 'System & Diagnostics' }).click();
      await page.getByTestId('pedal-response').getByRole('radio', { checked: true }).waitFor(TIMEOUT);
      await page.getByTestId('reading-reference-debug').filter({ hasText: 'State 2' }).waitFor(TIMEOUT);
      await page.waitForTimeout(300);
      await shot('system-response');

      // A saved overlay and a capture under way on the Travel Analyzer.
      await page.getByRole('link', { name: 'Travel Analyzer (Beta)' }).click();
      const sweep = async (shares, toBrake) => {
        for (const share of shares) {
          await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: toBrake(share) }, { travel: share }], noise: 0 });
          await page.waitForTimeout(250);
        }
      };
      const steps = Array.from({ length: 21 }, (_, i) => i / 20);
      await sweep([0], () => 0);
      await page.getByTestId('capture').click();
      await sweep(steps, (share) => share * share * 0.8);
      await page.getByTestId('save-plot').click();
      await sweep([0], () => 0);
      await page.getByTestId('capture').click();
      await sweep(steps.slice(0, 14), (share) => share * 0.6);
      await page.waitForTimeout(300);
      await shot('travel-analyzer');
    } finally {
      await harness.stop();
    }
  }
} finally {
  await server.stop();
}
