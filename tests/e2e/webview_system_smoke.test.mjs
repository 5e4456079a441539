// The System page in the real window, driven by WebKitWebDriver under Xvfb against the local maker server:
// the consent dialog over Setup, the walk to System & Diagnostics, and the configurator's update offered
// there and opened in the update dialog.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/webview_system_smoke.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { writeRelease } from '../../tools/maker_server/services/app_update.mjs';
import { binary as defaultBinary } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';
import { eventually, homeFolders, removeHome, startDriver } from './support/webdriver.mjs';

const binary = path.resolve(defaultBinary);

describe('the System page in the real window', { timeout: 240_000 }, () => {
    let home;
    let server;
    let driver;

    before(async () => {
        assert.ok(fs.existsSync(binary), `no program at ${binary} (set VKT_BINARY)`);
        home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-webview-system-'));
        const data = path.join(home, 'server');
        server = await startMakerServer({ tls: true, data });
        writeRelease(data, {
            baseUrl: server.baseUrl,
            version: '1.3.0',
            notes: 'Faster start',
            packages: [{ platform: 'linux-x86_64-appimage', fileName: 'VKT-1.3.0.AppImage', bytes: Buffer.from('#!/bin/sh\n') }],
        });
        const appimage = path.join(home, 'VKT.AppImage');
        fs.writeFileSync(appimage, '#!/bin/sh\necho old\n', { mode: 0o700 });
        const env = {
            ...process.env,
            ...server.env,
            APPIMAGE: appimage,
            ...homeFolders(home),
        };
        delete env.VKT_DEVTOOLS;
        driver = await startDriver({ binary, env });
        await driver.startProgram(['--simulated-pedal']);
    });

    after(async () => {
        await driver?.stop();
        await server?.stop();
        if (home) await removeHome(home, path.join(home, 'cache'));
    });

    it('asks for consent over Setup, then shows the System page and the update dialog', async () => {
        const consent = '[data-testid="stats-consent-dialog"]';
        // The first page of a fresh program can take a while on a busy machine.
        const dialogText = await eventually('the consent dialog over Setup', () => driver.text(consent), 60_000);
        assert.match(dialogText, /Share usage statistics\?/);
        await eventually('Setup under the dialog', () => driver.text('[data-testid="connect"]'));
        await driver.clickButton("Don't share");
        await eventually('the consent dialog closing', async () => (await driver.text(consent)) === null);

        // This owner has calibrated before: no wizard greets them.
        await driver.execute("localStorage.setItem('vkt_skip_wizard', 'true'); return true;");
        await driver.click('[data-testid="connect"]');
        await eventually('the dashboard', async () => (await driver.url()) === 'vkt://app/dashboard');
        // The sidebar grows while the pedal connects and the server answers (a click then can land on the
        // link that moved under the pointer), so click again until the System page is the one shown.
        const page = await eventually('the System page', async () => {
            if ((await driver.url()) !== 'vkt://app/dashboard/system') await driver.click('a[href="/dashboard/system"]');
            return driver.text('[data-testid="system-page"]');
        }, 60_000);
        assert.match(page, /System & Diagnostics/);
        assert.match(page, /Manage hardware firmware, system drivers, and view device identity\./);
        assert.match(page, /Hardware Tools/);

        // The first check runs 2 s after start; the offer waits on the page's update row.
        await eventually('the update offer', async () => /v1\.3\.0 available/.test((await driver.text('[data-testid="update-row"]')) ?? ''), 30_000);
        await driver.clickButton('Review v1.3.0');
        const update = await eventually('the update dialog', () => driver.text('[data-testid="update-dialog"]'));
        assert.match(update, /Software Update Available/);
        assert.match(update, /Latest Versionv1\.3\.0/);
        assert.match(update, /Faster start/);
        assert.match(update, /Download and install/);
    });
});
