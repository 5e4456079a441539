// Takes the screenshots of the online services in docs/screenshots, light and dark, with the simulated pedal
// and the local maker server's demo data: the notices, the export, import, share and open-code dialogs, the
// support card and the diagnostics dialog.
// Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots_services.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
mkdirSync(folder, { recursive: true });
const shot = (name, theme) => path.join(folder, `${name}-${theme}.png`);
const TIMEOUT = { timeout: 15000 };

const server = await startMakerServer({ demo: true, tls: true });
try {
  for (const theme of ['light', 'dark']) {
    const harness = await startOnDashboard({ colorScheme: theme, env: server.env, viewport: { width: 1280, height: 900 } });
    try {
      const { page } = harness;
      await page.evaluate(() => document.fonts.ready);
      await page.getByTestId('notices').waitFor(TIMEOUT);
      await page.mouse.move(5, 5);
      await page.screenshot({ path: shot('notices', theme), clip: { x: 0, y: 0, width: 1280, height: 560 } });

      harness.override('save_file', () => ({ ok: '/tmp/x.vkt' }), { instead: true });
      await page.getByTestId('export').click();
      const exporting = page.getByTestId('export-dialog');
      await exporting.getByTestId('calibration-brake').click();
      await page.screenshot({ path: shot('export-dialog', theme) });
      await exporting.getByTestId('calibration-brake').click();
      await exporting.getByTestId('curve-clutch').click();
      await exporting.getByTestId('share-as-code').click();
      const sharing = page.getByTestId('share-dialog');
      await sharing.getByTestId('share-name').fill('Wet brake, softer bite');
      await sharing.getByTestId('share-submit').click();
      await sharing.getByTestId('share-code').waitFor();
      await page.screenshot({ path: shot('share-dialog', theme) });
      await sharing.getByRole('button', { name: 'Done' }).click();

      await page.getByTestId('open-code').click();
      const opening = page.getByTestId('open-code-dialog');
      await opening.getByTestId('open-code-field').fill('s-abcd-efgh');
      await opening.getByTestId('open-code-submit').click();
      await opening.getByTestId('open-code-problem').waitFor(TIMEOUT);
      await page.screenshot({ path: shot('open-code-dialog', theme) });
      await opening.getByRole('button', { name: 'Cancel' }).click();

      const uid = (await harness.core.call('read_device_uid')).ok.replace(/[^0-9a-f]/gi, '').toUpperCase();
      const file = {
        metadata: { fileVersion: 1, createdAt: '2026-03-01T10:00:00.000Z', generator: 'Vektorik Configurator', profileName: 'Endurance', pedalUid: uid, firmware: '1.1.0' },
        type: 'vkt_profile',
        software: {
          clutch: { curve: Array.from({ length: 17 }, (_, i) => Math.round((i / 16) ** 1.4 * 65535)) },
          brake: { calibration: { offset: 8800000, scale: 1900000 } },
          throttle: {},
        },
        hardware: {},
      };
      await page.getByTestId('import-file').setInputFiles({ name: 'ENDURANCE.vkt', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
      await page.getByTestId('import-dialog').waitFor();
      await page.screenshot({ path: shot('import-dialog', theme) });
      await page.getByTestId('import-dialog').getByRole('button', { name: 'Cancel' }).click();

      await page.getByRole('link', { name: 'System & Diagnostics' }).click();
      await page.getByTestId('send-diagnostics').click();
      const dialog = page.getByTestId('diagnostics-dialog');
      await dialog.getByTestId('diagnostics-parts').waitFor(TIMEOUT);
      await dialog.getByTestId('diagnostics-message').fill('The brake feels soft after the firmware update.');
      await dialog.getByTestId('part-pedal-view').click();
      await page.screenshot({ path: shot('diagnostics-dialog', theme) });
      await dialog.getByTestId('diagnostics-send').click();
      await dialog.getByTestId('diagnostics-code').waitFor(TIMEOUT);
      await page.screenshot({ path: shot('diagnostics-sent', theme) });
      await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
      await page.getByTestId('support-card').screenshot({ path: shot('support-card', theme) });
    } finally {
      await harness.stop();
    }
  }
} finally {
  await server.stop();
}
console.log(`Screenshots in ${folder}`);
