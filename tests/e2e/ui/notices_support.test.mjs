// The maker's notices and support diagnostics in Chromium against the real core and the local maker server's
// demo data: notices in their order and colours, a closed one staying closed when the app starts again, and a
// diagnostics upload that, read back from the server, holds nothing personal, then deleted.
import assert from 'node:assert/strict';
import { appendFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
const SUPPORT_CODE = /^D-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;
// The login name the program finds in the environment; the home folder is the account's own.
const LOGIN = 'rennfahrer';

const start = (server, options = {}) => startOnDashboard({ env: { ...server.env, USERNAME: LOGIN, USER: LOGIN, LOGNAME: LOGIN }, ...options });

const shownNotices = (page) =>
  page.getByTestId('notices').locator('section').evaluateAll((boxes) => boxes.map((box) => [box.dataset.testid, box.getAttribute('role')]));

describe("the maker's notices", () => {
  let server;
  let profile;
  before(async () => {
    server = await startMakerServer({ demo: true, tls: true });
    profile = mkdtempSync(path.join(tmpdir(), 'vkt-notices-profile-'));
  });
  after(async () => {
    await server?.stop();
    rmSync(profile, { recursive: true, force: true });
  });

  test('shows the demo notices, warning first; a closed warning stays closed when the app starts again', async () => {
    const first = await start(server, { userDataDir: profile });
    let port;
    try {
      const { page } = first;
      port = first.port;
      await page.getByTestId('notices').waitFor(TIMEOUT);
      assert.deepEqual(await shownNotices(page), [
        ['notice-demo-firmware-1.4.1', 'alert'],
        ['notice-demo-share-codes', 'status'],
        ['notice-demo-welcome', 'status'],
      ]);
      const warning = page.getByTestId('notice-demo-firmware-1.4.1');
      assert.equal(await warning.getByText('Warning', { exact: true }).count(), 1);
      // Its line break is kept.
      assert.equal(await warning.locator('p.whitespace-pre-line').innerText(), 'A staged release with finer clutch bite-point detection is on its way.\nUpdate when it suits you.');
      await warning.getByTestId('notice-action').click();
      await page.waitForURL('**/dashboard/system', TIMEOUT);

      await warning.getByRole('button', { name: 'Close' }).click();
      await warning.waitFor({ state: 'detached' });
      assert.deepEqual(Object.keys(JSON.parse(await page.evaluate(() => localStorage.getItem('vkt_dismissed_notices')))), ['demo-firmware-1.4.1']);
    } finally {
      await first.stop();
    }

    const again = await start(server, { userDataDir: profile, port });
    try {
      await again.page.getByTestId('notices').waitFor(TIMEOUT);
      assert.deepEqual(await shownNotices(again.page), [
        ['notice-demo-share-codes', 'status'],
        ['notice-demo-welcome', 'status'],
      ]);
      assert.deepEqual(again.pageErrors, []);
    } finally {
      await again.stop();
    }
  });
});

describe('support diagnostics', () => {
  let server;
  let harness;
  before(async () => {
    server = await startMakerServer({ demo: true, tls: true, extraArgs: ['--test-readback'] });
    harness = await start(server);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('sends the logs and the pedal settings without the home folder, login name or pedal id, and deletes them', async () => {
    const { page, core } = harness;
    const { home, user } = (await core.call('support_system_log')).ok;
    assert.equal(user, LOGIN);
    const uid = (await core.call('read_device_uid')).ok;
    // What a real log holds: paths below the home folder, the login name, the pedal's identifier.
    appendFileSync(core.logFile, `[2026-03-01 10:00:00.000] [vkt_configurator_lib::files] [INFO] Saved ${home}/Documents/wet.vkt (2048 bytes)\n`);
    appendFileSync(core.logFile, `[2026-03-01 10:00:01.000] [vkt_configurator_lib::hid_service] [INFO] ${LOGIN} opened pedal ${uid}\n`);
    await page.evaluate((text) => console.info(text), `[Save] Saved ${home}/Desktop/${LOGIN}.vkt`);
    assert.ok((await core.call('write_preset_name', { slotId: 7, name: LOGIN })).ok);

    await page.getByRole('link', { name: 'System & Diagnostics' }).click();
    await page.getByTestId('send-diagnostics').click();
    const dialog = page.getByTestId('diagnostics-dialog');
    await dialog.getByTestId('diagnostics-parts').waitFor(TIMEOUT);
    for (const part of ['versions', 'pedal', 'app-log', 'system-log']) {
      assert.match(await dialog.getByTestId(`part-${part}-size`).textContent(), /^\d+ KB$/);
    }
    assert.equal(await dialog.getByTestId('part-versions-tick').isDisabled(), true);
    await dialog.getByTestId('part-system-log-view').click();
    const shownLog = await dialog.getByTestId('part-system-log-text').textContent();
    assert.ok(shownLog.includes('Saved ~/Documents/wet.vkt'), shownLog.slice(-500));
    assert.ok(shownLog.includes('<user> opened pedal <pedal-uid>'));
    await dialog.getByTestId('part-pedal-view').click();
    assert.match(await dialog.getByTestId('part-pedal-text').textContent(), /^Support code: [0-9A-F]{4}(-[0-9A-F]{4}){3}\n\n\{\n "readAt"/);

    // A rate limit keeps the dialog and everything chosen in it.
    await dialog.getByTestId('part-app-log-tick').click();
    await dialog.getByTestId('diagnostics-message').fill('The brake feels soft after the update.');
    const throttle = path.join(server.dataDir(), 'throttle.json');
    writeFileSync(throttle, JSON.stringify({ support: { retryAfter: 120 } }));
    await dialog.getByTestId('diagnostics-send').click();
    await dialog.getByTestId('diagnostics-problem').filter({ hasText: 'Too many uploads from this computer. Try again in 2 minutes.' }).waitFor(TIMEOUT);
    rmSync(throttle);
    assert.equal(await dialog.getByTestId('part-app-log-tick').getAttribute('data-state'), 'unchecked');
    assert.equal(await dialog.getByTestId('diagnostics-message').inputValue(), 'The brake feels soft after the update.');
    await dialog.getByTestId('part-app-log-tick').click();

    await dialog.getByTestId('diagnostics-send').click();
    const code = (await dialog.getByTestId('diagnostics-code').textContent()).trim();
    assert.match(code, SUPPORT_CODE);
    assert.match(await dialog.getByTestId('diagnostics-sent').textContent(), /Give this code to VKT support \(support@vektorik\.com\)\.VKT deletes it on .+\. You can delete it earlier under "Sent diagnostics"\./);

    const { status, body } = await server.request(`/support/uploads/${code}`);
    assert.equal(status, 200);
    const upload = JSON.parse(body);
    assert.deepEqual(Object.keys(upload.parts).sort(), ['frontendLog', 'pedal', 'systemLog']);
    assert.equal(upload.message, 'The brake feels soft after the update.');
    assert.deepEqual({ ...upload.versions, appVersion: undefined }, { appVersion: undefined, buildKind: 'customer', os: 'linux', osVersion: upload.versions.osVersion, firmwareVersion: '1.2.0' });
    assert.match(upload.parts.pedal.supportCode, /^[0-9A-F]{4}(-[0-9A-F]{4}){3}$/);
    assert.ok(upload.parts.frontendLog.includes('[Save] Saved ~/Desktop/<user>.vkt'));
    assert.ok(JSON.parse(upload.parts.pedal.settings).slots[6].name === '<user>');
    const hex = uid.replace(/[^0-9a-f]/gi, '');
    for (const personal of [home, LOGIN, uid, hex, hex.toLowerCase()]) assert.ok(!body.includes(personal), `the upload holds ${personal}`);

    await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
    await dialog.waitFor({ state: 'detached' });
    const row = page.getByTestId(`sent-${code}`);
    assert.match(await row.textContent(), /sent .+, kept until .+/);
    await row.getByTestId('delete').click();
    await row.getByText(`Delete the diagnostics ${code} from VKT's server? Support can't read them after that.`).waitFor();
    await row.getByTestId('delete-confirm').click();
    await row.waitFor({ state: 'detached', ...TIMEOUT });
    assert.equal((await server.request(`/support/uploads/${code}`)).status, 404);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vkt_sent_diagnostics'))), []);
    assert.deepEqual(harness.pageErrors, []);
  });
});
