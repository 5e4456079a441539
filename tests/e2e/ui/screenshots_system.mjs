// Takes the System page's screenshots in docs/screenshots, light and dark: the consent dialog over Setup, the
// page, the update dialog, and a firmware update of the simulated pedal in progress, done and failed, against
// the local maker server's demo data. Run: VKT_BINARY=build/vkt-configurator node tests/e2e/ui/screenshots_system.mjs
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { programReplaying } from '../support/flash_program.mjs';
import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness } from './harness.mjs';

const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screenshots');
mkdirSync(folder, { recursive: true });
const WAIT = { timeout: 60000 };
const shot = (page, name, theme) => page.screenshot({ path: path.join(folder, `${name}-${theme}.png`) });

const scratch = mkdtempSync(path.join(tmpdir(), 'vkt-shots-'));
const appimage = path.join(scratch, 'VKT.AppImage');
writeFileSync(appimage, '#!/bin/sh\n');
chmodSync(appimage, 0o700);
// A program copy whose simulated pedal's flashing program breaks off writing.
const failing = programReplaying('writefail');

const server = await startMakerServer({ demo: true, tls: true });

async function connect(page) {
  // An owner who has calibrated before: no wizard over the dashboard.
  await page.evaluate(() => localStorage.setItem('vkt_skip_wizard', 'true'));
  await page.getByTestId('connect').click();
  await page.waitForURL('**/dashboard', WAIT);
}

async function toSystem(page) {
  await page.getByRole('link', { name: 'System & Diagnostics' }).click();
  await page.getByTestId('firmware-select').waitFor(WAIT);
}

async function startUpdate(page) {
  const card = page.getByTestId('pedal-firmware');
  const option = await card.locator('option', { hasText: /^1\.4\.0/ }).getAttribute('value');
  await card.getByTestId('firmware-select').selectOption(option);
  await card.getByTestId('firmware-install').click();
  await page.getByTestId('firmware-confirm').click();
}

try {
  for (const theme of ['light', 'dark']) {
    const env = { ...server.env, APPIMAGE: appimage };
    const harness = await startHarness({ colorScheme: theme, env, coreArgs: ['--simulated-pedal=1.3.2'], viewport: { width: 1280, height: 900 }, statsConsent: null });
    try {
      const { page } = harness;
      await harness.open('/');
      await page.getByTestId('stats-consent-dialog').waitFor(WAIT);
      await page.evaluate(() => document.fonts.ready);
      await shot(page, 'consent', theme);
      await page.getByRole('button', { name: 'Share statistics' }).click();

      await connect(page);
      // The demo offers configurator 1.3.0; with the firmware list at hand it downloads by itself and asks.
      const update = page.getByTestId('update-dialog');
      await update.getByRole('button', { name: 'Restart to update' }).waitFor(WAIT);
      await page.waitForTimeout(500);
      await shot(page, 'update-dialog', theme);
      await update.getByRole('button', { name: 'Later' }).click();
      await update.waitFor({ state: 'detached' });
      await toSystem(page);
      await page.getByTestId('support-code').waitFor(WAIT);
      // The page scrolls inside the window: a window as tall as the page shows all of it.
      const height = await page.evaluate(() => document.querySelector('main').scrollHeight + 56);
      await page.setViewportSize({ width: 1280, height });
      await shot(page, 'system', theme);
      await page.setViewportSize({ width: 1280, height: 900 });

      await startUpdate(page);
      const run = page.getByTestId('firmware-run-dialog');
      await page.waitForFunction(() => Number(document.querySelector('[data-testid="step-percent-write"]')?.textContent?.replace(' %', '')) >= 40, null, WAIT);
      await run.getByTestId('firmware-log-toggle').click();
      await shot(page, 'firmware-running', theme);
      await run.getByRole('heading', { name: 'Firmware updated' }).waitFor(WAIT);
      await shot(page, 'firmware-done', theme);
    } finally {
      await harness.stop();
    }

    const broken = await startHarness({
      colorScheme: theme,
      env: server.env,
      program: failing.program,
      coreArgs: ['--simulated-pedal=1.3.2'],
      viewport: { width: 1280, height: 900 },
      statsConsent: null,
    });
    try {
      const { page } = broken;
      await broken.open('/');
      await page.getByRole('button', { name: "Don't share" }).click();
      await connect(page);
      await toSystem(page);
      await startUpdate(page);
      const run = page.getByTestId('firmware-run-dialog');
      await run.getByRole('heading', { name: 'The update failed' }).waitFor(WAIT);
      await run.getByTestId('firmware-log-toggle').click();
      await shot(page, 'firmware-failed', theme);
    } finally {
      await broken.stop();
    }
  }
} finally {
  await server.stop();
  rmSync(scratch, { recursive: true, force: true });
  failing.remove();
}
console.log(`Screenshots in ${folder}`);
