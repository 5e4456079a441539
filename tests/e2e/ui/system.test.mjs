// The System page in Chromium against the real core and the local maker server: the consent dialog on the
// first start and the statistics switch afterwards, the configurator's update offered and downloaded with
// progress, and firmware updates of the simulated pedal through a stand-in flashing program that replays a
// real dfu-util transcript beside a copy of the program.
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { writeRelease } from '../../../tools/maker_server/services/app_update.mjs';
import { seedFirmwareDemo } from '../../../tools/maker_server/services/firmware_demo.mjs';
import { programReplaying } from '../support/flash_program.mjs';
import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };

// Setup's connect, then the sidebar's System & Diagnostics; a first start with a server answers the consent
// question first.
async function toSystemPage(harness, { consent = false } = {}) {
  const { page } = harness;
  // This owner has calibrated before: no wizard greets them.
  await page.addInitScript(() => localStorage.setItem('vkt_skip_wizard', 'true'));
  await harness.open('/');
  if (consent) {
    const dialog = page.getByTestId('stats-consent-dialog');
    await dialog.getByRole('button', { name: "Don't share" }).click(TIMEOUT);
    await dialog.waitFor({ state: 'detached' });
  }
  await page.getByTestId('connect').click();
  await page.waitForURL('**/dashboard', TIMEOUT);
  await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
  await page.getByRole('link', { name: 'System & Diagnostics' }).click();
  await page.getByTestId('system-page').waitFor(TIMEOUT);
}

// Every text an element showed while the test ran, collected in the page.
async function recordTexts(page, selector) {
  await page.evaluate((watched) => {
    window.__seen = [];
    new MutationObserver(() => {
      for (const element of document.querySelectorAll(watched)) {
        const text = element.textContent;
        if (window.__seen.at(-1) !== text) window.__seen.push(text);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  }, selector);
  return () => page.evaluate(() => window.__seen);
}

describe('usage statistics and the application update', () => {
  let scratch;
  let server;
  let harness;
  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), 'vkt-ui-system-'));
    const data = path.join(scratch, 'data');
    server = await startMakerServer({ tls: true, data, extraArgs: ['--test-readback'] });
    // A package of some megabytes, so that the download shows its progress on the way.
    writeRelease(data, {
      baseUrl: server.baseUrl,
      version: '1.3.0',
      notes: 'Faster start',
      history: [
        { version: '1.3.0', notes: 'Faster start' },
        { version: '1.2.4', notes: 'Smoother live view' },
      ],
      firmware: '1.4.0',
      packages: [{ platform: 'linux-x86_64-appimage', fileName: 'VKT-1.3.0.AppImage', bytes: Buffer.alloc(4_000_000, 0x23) }],
    });
    // The maker points at the new configurator from a notice too.
    const now = Date.now();
    writeFileSync(path.join(data, 'notices.json'), JSON.stringify({
      notices: [{
        id: 'configurator-1.3.0',
        level: 'info',
        title: 'A new configurator is out',
        text: 'Version 1.3.0 starts faster.',
        start: new Date(now - 86_400_000).toISOString(),
        end: new Date(now + 86_400_000).toISOString(),
        action: { kind: 'appUpdate', label: 'See the update' },
      }],
    }));
    const appimage = path.join(scratch, 'VKT.AppImage');
    writeFileSync(appimage, '#!/bin/sh\necho old\n');
    chmodSync(appimage, 0o700);
    harness = await startHarness({ env: { ...server.env, APPIMAGE: appimage }, statsConsent: null });
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('asks for consent on the first start, over Setup, and stores the answer', async () => {
    const { page, core } = harness;
    await harness.open('/');
    const dialog = page.getByTestId('stats-consent-dialog');
    await dialog.waitFor(TIMEOUT);
    const text = await dialog.textContent();
    for (const part of [
      'Share usage statistics?',
      'Once a day, and after a firmware update, the app can send Vektorik:',
      'a random install ID that changes when you turn this off and on',
      "It never sends your name or e-mail address, your IP address, your pedal's serial number, your settings and presets.",
      'We use it to see which versions are in use and to spot updates that fail.',
      'You can change this any time in System & Diagnostics.',
    ]) {
      assert.ok(text.includes(part), `the dialog lacks "${part}"`);
    }
    assert.ok(await page.getByTestId('connect').isVisible());
    await dialog.getByRole('button', { name: 'Share statistics' }).click();
    await dialog.waitFor({ state: 'detached', ...TIMEOUT });
    assert.deepEqual((await core.call('stats_status')).ok, { available: true, consent: true });
  });

  test('switches the statistics off and on from the System page', async () => {
    const { page, core } = harness;
    await toSystemPage(harness);
    assert.equal(await page.getByTestId('stats-consent-dialog').count(), 0);
    const card = page.getByTestId('usage-statistics');
    assert.match(await card.textContent(), /Turning it off deletes what this PC sent from VKT's server\./);
    const toggle = card.getByTestId('stats-switch');
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await toggle.click();
    await page.waitForFunction(() => document.querySelector('[data-testid="stats-switch"]')?.getAttribute('aria-checked') === 'false');
    assert.equal((await core.call('stats_status')).ok.consent, false);
    await toggle.click();
    await page.waitForFunction(() => document.querySelector('[data-testid="stats-switch"]')?.getAttribute('aria-checked') === 'true');
    assert.equal((await core.call('stats_status')).ok.consent, true);
  });

  test('offers the configurator update, shows its notes and downloads it with progress', async () => {
    const { page } = harness;
    const row = page.getByTestId('update-row');
    // Without a firmware list the offer is not downloaded by itself, and the dialog waits to be opened.
    await row.getByText('v1.3.0 available').waitFor(TIMEOUT);
    await row.getByText('Update Available!').waitFor();
    await row.getByRole('button', { name: 'Review v1.3.0' }).click();

    const dialog = page.getByTestId('update-dialog');
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /Software Update Available/);
    assert.equal(await dialog.getByTestId('update-version').textContent(), 'v1.3.0');
    const notes = await dialog.getByTestId('release-notes').textContent();
    assert.match(notes, /v1\.3\.0Faster start/);
    assert.match(notes, /v1\.2\.4Smoother live view/);
    assert.match(await dialog.textContent(), /Included Firmwarev1\.4\.0/);
    assert.match(await dialog.textContent(), /Skip this version and don't remind me again/);

    const seen = await recordTexts(page, '[data-testid="update-download-progress"] p, [data-testid="update-status"]');
    await dialog.getByRole('button', { name: 'Download and install' }).click();
    await dialog.getByRole('button', { name: 'Restart to update' }).waitFor(TIMEOUT);
    const texts = await seen();
    const progress = texts.filter((text) => /^Downloading: \d+ % \(\d+\.\d of 4\.0 MB\)$/.test(text));
    assert.ok(progress.length >= 1, `no download progress in ${JSON.stringify(texts)}`);
    assert.ok(texts.includes('v1.3.0 is ready'), JSON.stringify(texts));
    assert.match(await dialog.textContent(), /The app closes and starts again in the new version\./);

    // Closing dismisses the version for this run; the row still offers it.
    await dialog.getByRole('button', { name: 'Later' }).click();
    await dialog.waitFor({ state: 'detached' });
    await row.getByRole('button', { name: 'Restart to update' }).waitFor();
    assert.deepEqual(harness.pageErrors, []);
  });

  test("a notice's update button opens the update dialog while a newer configurator is known", async () => {
    const { page } = harness;
    await page.getByText('A new configurator is out').waitFor(TIMEOUT);
    await page.getByRole('button', { name: 'See the update' }).click();
    const dialog = page.getByTestId('update-dialog');
    await dialog.waitFor(TIMEOUT);
    assert.equal(await dialog.getByTestId('update-version').textContent(), 'v1.3.0');
    await dialog.getByRole('button', { name: 'Later' }).click();
    await dialog.waitFor({ state: 'detached' });
  });
});

describe('a firmware list and an update package that fail their checks', () => {
  let scratch;
  let server;
  let harness;
  let appimage;
  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), 'vkt-ui-system-bad-'));
    const data = path.join(scratch, 'data');
    server = await startMakerServer({ tls: true, data });
    // The demo firmware list with one note changed after signing.
    seedFirmwareDemo(data, { baseUrl: server.baseUrl });
    const listFile = path.join(data, 'firmware', 'catalogue.json');
    const envelope = JSON.parse(readFileSync(listFile, 'utf8'));
    const payload = Buffer.from(envelope.payload, 'base64').toString('utf8').replace('"notes": "', '"notes": "Altered. ');
    writeFileSync(listFile, JSON.stringify({ ...envelope, payload: Buffer.from(payload).toString('base64') }));
    // A package signed as it was built and served with other bytes.
    const bytes = Buffer.alloc(200_000, 0x41);
    writeRelease(data, {
      baseUrl: server.baseUrl,
      version: '1.3.0',
      notes: 'Faster start',
      packages: [{ platform: 'linux-x86_64-appimage', fileName: 'VKT-1.3.0.AppImage', bytes, served: Buffer.alloc(200_000, 0x42) }],
    });
    appimage = path.join(scratch, 'VKT.AppImage');
    writeFileSync(appimage, '#!/bin/sh\necho old\n');
    chmodSync(appimage, 0o700);
    harness = await startHarness({ env: { ...server.env, APPIMAGE: appimage }, statsConsent: null });
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('shows why the firmware list is unavailable and offers no firmware', async () => {
    const { page } = harness;
    await toSystemPage(harness, { consent: true });
    const card = page.getByTestId('pedal-firmware');
    await card.getByText("The firmware list is unavailable. The firmware list's signature is invalid").waitFor(TIMEOUT);
    assert.ok(await card.getByRole('button', { name: 'Retry' }).isVisible());
    assert.equal(await card.getByTestId('firmware-select').count(), 0);
    assert.equal(await card.getByTestId('firmware-install').count(), 0);
    assert.ok(harness.logLines().some((line) => line.startsWith('[Flasher] Firmware list unavailable:')));
  });

  test('never installs an update package whose signature does not match, and says so', async () => {
    const { page } = harness;
    const row = page.getByTestId('update-row');
    await row.getByRole('button', { name: 'Review v1.3.0' }).click(TIMEOUT);
    const download = page.getByTestId('update-dialog').getByRole('button', { name: 'Download and install' });
    // With automatic download on, the download may have started by itself.
    if (await download.isVisible()) await download.click();
    await row.getByText("The update to v1.3.0 was refused: its signature isn't VKT's").waitFor(TIMEOUT);
    assert.equal(readFileSync(appimage, 'utf8'), '#!/bin/sh\necho old\n');
    assert.deepEqual(harness.pageErrors, []);
  });
});

describe('firmware updates of the simulated pedal', () => {
  let server;
  before(async () => {
    server = await startMakerServer({ demo: true, tls: true });
  });
  after(() => server?.stop());

  async function withPedal(transcript, run) {
    const copy = programReplaying(transcript);
    const harness = await startHarness({ program: copy.program, env: server.env, coreArgs: ['--simulated-pedal=1.3.2'], statsConsent: null });
    try {
      await run(harness);
    } finally {
      await harness.stop();
      copy.remove();
    }
  }

  async function install(page, version) {
    const card = page.getByTestId('pedal-firmware');
    await card.getByTestId('firmware-select').waitFor(TIMEOUT);
    const option = await card.locator('option', { hasText: new RegExp(`^${version.replace(/\./g, '\\.')}`) }).getAttribute('value');
    await card.getByTestId('firmware-select').selectOption(option);
    await card.getByTestId('firmware-install').click();
    const confirm = page.getByTestId('firmware-confirm-dialog');
    await confirm.waitFor();
    return confirm;
  }

  test('updates the pedal from 1.3.2 to 1.4.0 and reads the new version back', { timeout: 90000 }, async () => {
    await withPedal('ok', async (harness) => {
      const { page } = harness;
      await toSystemPage(harness, { consent: true });
      const card = page.getByTestId('pedal-firmware');
      assert.equal(await card.getByTestId('installed-firmware').textContent(), 'v1.3.2 (sim12345)');
      await card.getByTestId('firmware-offer-line').waitFor(TIMEOUT);
      assert.equal(await card.getByTestId('firmware-offer-line').textContent(), ' Firmware 1.4.1 is available for your pedal.');
      const options = await card.locator('option').allTextContents();
      assert.deepEqual(options, ['1.4.1 — recommended', '1.4.0', '1.3.2']);

      const confirm = await install(page, '1.4.0');
      assert.match(await confirm.textContent(), /Update the pedal to 1\.4\.0\?/);
      assert.match(await confirm.textContent(), /Keep the pedal plugged in until the update has finished\./);
      const percents = await recordTexts(page, '[data-testid^="step-percent-"], [data-testid="firmware-run-dialog"] h2');
      await confirm.getByRole('button', { name: 'Update' }).click();

      const run = page.getByTestId('firmware-run-dialog');
      await run.getByRole('heading', { name: 'Firmware updated' }).waitFor({ timeout: 60000 });
      assert.equal(await run.getByTestId('firmware-run-result').textContent(), 'The pedal runs firmware 1.4.0 (b7e01d40).');
      const states = await run.locator('li[data-step]').evaluateAll((items) => items.map((item) => `${item.dataset.step}:${item.dataset.state}`));
      assert.deepEqual(states, ['drivers:done', 'download:done', 'backup:done', 'detach:done', 'write:done', 'restart:done', 'verify:done', 'profiles:done']);
      assert.equal(await run.getByTestId('firmware-profiles-check').textContent(), 'Your profiles and brake settings are as they were before the update.');
      const seen = await percents();
      assert.ok(seen.includes('Updating the pedal to 1.4.0'), JSON.stringify(seen));
      assert.ok(seen.some((text) => /^\d+ %$/.test(text) && text !== '0 %'), `no progress in ${JSON.stringify(seen)}`);

      await run.getByTestId('firmware-log-toggle').click();
      assert.match(await run.getByTestId('firmware-log').textContent(), /Downloaded firmware 1\.4\.0, \d+ bytes, sha256 [0-9a-f]{12}… checked\.\n(.|\n)*Download done\./);
      await run.locator('button', { hasText: /^Close$/ }).click();
      await card.getByTestId('installed-firmware').filter({ hasText: 'v1.4.0 (b7e01d40)' }).waitFor(TIMEOUT);
      assert.equal(await page.getByTestId('pedal-firmware-version').textContent(), 'v1.4.0 (b7e01d40)');
      const lines = harness.logLines();
      assert.ok(lines.includes('[Flasher] Installing firmware 1.4.0 (catalogue) on a pedal with v1.3.2 (sim12345)'), lines.join('\n'));
      assert.ok(lines.includes('[Telemetry] Pausing: the firmware flasher has the pedal.'));
      assert.ok(lines.includes('[Flasher] The pedal runs 1.4.0 (b7e01d40).'));
      assert.deepEqual(harness.pageErrors, []);
    });
  });

  test('ends a write failure with its text and keeps the log', { timeout: 90000 }, async () => {
    await withPedal('writefail', async (harness) => {
      const { page } = harness;
      await toSystemPage(harness, { consent: true });
      const confirm = await install(page, '1.4.0');
      await confirm.getByRole('button', { name: 'Update' }).click();
      const run = page.getByTestId('firmware-run-dialog');
      await run.getByRole('heading', { name: 'The update failed' }).waitFor({ timeout: 60000 });
      const result = await run.getByTestId('firmware-run-result').textContent();
      assert.ok(
        result.startsWith(
          'Writing the firmware failed. Plug the pedal into another USB port, directly on the PC (no USB hub or extension cable): it starts the firmware it had. Then try again.',
        ),
        result,
      );
      assert.match(result, /The pedal may still be in update mode: try again, or unplug it and plug it back in to start the firmware it had\./);
      assert.equal(await run.locator('li[data-step="write"]').getAttribute('data-state'), 'failed');
      await run.getByTestId('firmware-log-toggle').click();
      const log = await run.getByTestId('firmware-log').textContent();
      assert.match(log, /Device is unable to write memory/);
      assert.match(log, /Writing broke off\. Running dfu-util once more\./);
      assert.ok(await run.getByRole('button', { name: 'Try again' }).isVisible());
      assert.ok(harness.logLines().some((line) => line.startsWith('[Flasher] Update failed:')));
      await run.locator('button', { hasText: /^Close$/ }).click();
      // The session looks for the pedal again, which starts the firmware it had.
      await page.getByTestId('installed-firmware').filter({ hasText: 'v1.3.2 (sim12345)' }).waitFor({ timeout: 30000 });
    });
  });
});
