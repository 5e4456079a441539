// Takes the Mechanical Setup screenshots in docs/screenshots, light and dark, against the simulated pedal and
// tools/maker-server's mechanism model: the brake's mechanism at rest, half way and at its end-stop, the
// clutch at its bite point and the throttle pressed, the whole brake page, the brake's ties to the real pedal
// (its foot force range, the calibration charts with the simulated foot pressing, and Your brake now), the
// spring preload measured from the brake at rest, a fitted spacer stack and the throttle followed live.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots_mechanism.mjs [folder]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const folder = process.argv[2] ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
const TIMEOUT = { timeout: 15000 };
const server = await startMakerServer();
try {
  for (const theme of ['light', 'dark']) {
    const harness = await startOnDashboard({ colorScheme: theme, env: { VKT_SERVER_URL: server.baseUrl }, viewport: { width: 1280, height: 1000 } });
    try {
      const { page } = harness;
      const shot = (name, target = page) => target.screenshot({ path: path.join(folder, `${name}-${theme}.png`) });
      await page.getByRole('link', { name: 'Mechanical Setup' }).click();
      const show = async (pedal, travels) => {
        await page.getByTestId(`tab-${pedal}`).click();
        const view = page.getByTestId(`pedal-${pedal}`);
        await view.getByTestId('chart-safe').waitFor(TIMEOUT);
        for (const [name, travel] of travels) {
          await view.getByTestId('travel-slider').fill(String(travel));
          await page.waitForTimeout(150);
          await shot(name, view.getByTestId('mechanism'));
        }
        return view;
      };
      await show('clutch', [['mechanism-clutch-bite', 12.5]]);
      await show('throttle', [['mechanism-throttle-pressed', 15]]);
      await show('brake', [['mechanism-brake-rest', 0], ['mechanism-brake-half', 9], ['mechanism-brake-end', 18]]);
      await page.getByTestId('pedal-brake').getByTestId('travel-slider').fill('10');
      await page.waitForTimeout(150);
      await shot('mechanical-setup');
      const brake = page.getByTestId('pedal-brake');
      await brake.getByTestId('calibration-curve').waitFor(TIMEOUT);
      await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0.35 }, { travel: 0 }], noise: 0 });
      await brake.getByTestId('pressing-now').waitFor(TIMEOUT);
      await page.waitForTimeout(300);
      // The simulated pedal's floating panel would cover the sections' corners.
      await page.addStyleTag({ content: '[data-testid=simulated-pedal-panel] { display: none !important; }' });
      await shot('mechanism-brake-chart', brake.getByTestId('force-chart'));
      await shot('mechanism-brake-range', brake.getByTestId('foot-force-range'));
      await shot('mechanism-brake-calibration', brake.getByTestId('brake-calibration-charts'));
      await shot('mechanism-brake-now', brake.getByTestId('your-brake-now'));

      // The brake's zero point, then the preload measured with the springs pressing a quarter harder than
      // the setup's preload makes them.
      const foot = (channels) => harness.core.call('simulated_pedal_set_inputs', { channels, noise: 0 });
      await foot([{ travel: 0 }, { travel: 0 }, { travel: 0 }]);
      await brake.getByTestId('measure-zero').click();
      const zeroDialog = page.getByTestId('brake-zero-dialog');
      await zeroDialog.getByTestId('set-zero-point').click();
      await zeroDialog.getByRole('button', { name: 'Finish' }).click(TIMEOUT);
      const zero = (await harness.core.call('read_brake_zero')).ok;
      await page.waitForFunction(() => sessionStorage.getItem('vktBetaSession.brakeCorrection.v3'), null, TIMEOUT);
      const restKg = await page.evaluate(() => JSON.parse(sessionStorage.getItem('vktBetaSession.brakeCorrection.v3')).table.rest.loadCellKgf);
      await foot([null, { raw: Math.round(zero + restKg * 1.25 * 10523) }, null]);
      await brake.getByTestId('measure-preload').click();
      const preload = page.getByTestId('preload-dialog');
      await preload.getByTestId('preload-measure').click();
      await preload.getByTestId('preload-result').waitFor(TIMEOUT);
      await shot('mechanism-preload-measured', preload);
      await preload.getByTestId('preload-use').click();
      await foot([null, { travel: 0 }, null]);

      // A stack of spacers fitted, with every stack the kit makes listed.
      const spacers = brake.getByTestId('spacers');
      await spacers.getByTestId('spacer-fit').click();
      await spacers.getByTestId('spacer-remove').waitFor(TIMEOUT);
      await spacers.getByText(/^All \d+ stacks$/).click();
      await brake.getByTestId('travel-slider').fill('16');
      await page.waitForTimeout(300);
      await shot('mechanism-brake-spacers', spacers);

      // The throttle following the simulated foot, pressed a little over half way.
      await page.getByTestId('tab-throttle').click();
      const throttle = page.getByTestId('pedal-throttle');
      await foot([null, null, { travel: 0.6 }]);
      await throttle.getByTestId('live-preview-switch').click();
      await throttle.getByTestId('live-note').waitFor(TIMEOUT);
      await page.waitForTimeout(300);
      // The demo aid's panel floats over the corner where the Live switch is.
      await page.getByTestId('simulated-pedal-panel').evaluate((panel) => (panel.style.visibility = 'hidden'));
      await shot('mechanism-throttle-live', throttle.getByRole('region', { name: 'Mechanism' }));
      await page.getByTestId('simulated-pedal-panel').evaluate((panel) => (panel.style.visibility = ''));
      await throttle.getByTestId('live-preview-switch').click();
    } finally {
      await harness.stop();
    }
  }
} finally {
  await server.stop();
}
