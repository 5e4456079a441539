// The online services in the real window, driven by WebKitWebDriver under Xvfb against the local maker
// server's demo data over https: the notices above the dashboard, a curve shared as a code, and support
// diagnostics sent and read back from the server with nothing personal in them. Proves that the window's
// bridge carries the services' commands and that the page needs no trust in the server's certificate.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/webview_services_smoke.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startMakerServer } from './support/maker_server.mjs';
import { eventually, homeFolders, processesWith, running, startDriver } from './support/webdriver.mjs';
import { answerStatsConsent } from './support/stats_consent.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = path.resolve(process.env.VKT_BINARY || path.join(here, '../../build/vkt-configurator'));
const SHARE_CODE = /^S-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;
const SUPPORT_CODE = /^D-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;
const LOGIN = 'rennfahrer';

describe('the online services in the window', { timeout: 180_000 }, () => {
    let home;
    let server;
    let driver;
    const text = (selector) => driver.execute(`return document.querySelector(arguments[0])?.textContent ?? null;`, [selector]);
    const exists = (selector) => driver.execute(`return !!document.querySelector(arguments[0]);`, [selector]);

    before(async () => {
        assert.ok(fs.existsSync(binary), `no program at ${binary} (set VKT_BINARY)`);
        home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-services-smoke-'));
        server = await startMakerServer({ demo: true, tls: true, extraArgs: ['--test-readback'] });
        const env = {
            ...process.env,
            ...server.env,
            USERNAME: LOGIN,
            USER: LOGIN,
            LOGNAME: LOGIN,
            ...homeFolders(home),
        };
        delete env.VKT_DEVTOOLS;
        answerStatsConsent(env.XDG_DATA_HOME);
        driver = await startDriver({ binary, env });
        await driver.startProgram(['--simulated-pedal']);
    });

    after(async () => {
        await driver?.stop();
        await server?.stop();
        if (home) {
            // The program's web processes may still be writing their caches for a moment after it has exited.
            const marker = `XDG_CACHE_HOME=${path.join(home, 'cache')}`;
            await eventually("the program's helper processes ending", () => processesWith(marker).every((pid) => !running(pid))).catch(() =>
                processesWith(marker).filter(running).forEach((pid) => process.kill(pid, 'SIGKILL')),
            );
            fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
        }
    });

    it('shows the notices above the dashboard, and a closed one goes', async () => {
        await eventually('the Setup page', () => exists('[data-testid="connect"]'), 30_000);
        // The calibration wizard would greet a new owner over the dashboard.
        await driver.execute("localStorage.setItem('vkt_skip_wizard', 'true'); return true;");
        await driver.click('[data-testid="connect"]');
        await eventually('the pedal connected', async () => (await text('[data-testid="connection-status"]')) === 'connected');
        const notices = () => driver.execute(`return [...document.querySelectorAll('[data-testid="notices"] section')].map((box) => box.dataset.testid);`);
        // The layout asks for notices 2 s after it appears.
        const shown = await eventually('the notices', async () => {
            const ids = await notices();
            return ids.length > 0 ? ids : null;
        });
        assert.deepEqual(shown, [
            'notice-demo-firmware-1.4.1',
            'notice-demo-share-codes',
            'notice-demo-welcome',
        ]);
        await driver.click('[data-testid="notice-demo-welcome"] button[aria-label="Close"]');
        await eventually('the closed notice going', async () => (await notices()).length === 2);
    });

    it('shares a curve as a code through the core', async () => {
        await eventually('the Open code button (shares over https)', () => exists('[data-testid="open-code"]'));
        await driver.click('[data-testid="export"]');
        await eventually('the export dialog', () => exists('[data-testid="share-as-code"]'));
        await driver.click('[data-testid="share-as-code"]');
        await eventually('the share dialog', () => exists('[data-testid="share-name"]'));
        await driver.execute(`document.querySelector('[data-testid="share-name"]').select(); return true;`);
        await driver.type('[data-testid="share-name"]', 'Smoke curves');
        await driver.click('[data-testid="share-submit"]');
        const code = await eventually('the code', () => text('[data-testid="share-code"]'));
        assert.match(code.trim(), SHARE_CODE);
        const opened = await server.request(`/shares/${code.trim()}`);
        assert.equal(JSON.parse(opened.body).name, 'Smoke curves');
        await driver.execute(`[...document.querySelectorAll('[data-testid="share-dialog"] button')].find((b) => b.textContent === 'Done').click(); return true;`);
    });

    it('sends diagnostics without personal details', async () => {
        await driver.click('a[href="/dashboard/system"]');
        await eventually('the support row', () => exists('[data-testid="send-diagnostics"]'));
        await driver.click('[data-testid="send-diagnostics"]');
        await eventually('the parts', () => exists('[data-testid="part-pedal"]'), 30_000);
        await driver.click('[data-testid="diagnostics-send"]');
        const code = (await eventually('the support code', () => text('[data-testid="diagnostics-code"]'))).trim();
        assert.match(code, SUPPORT_CODE);
        const { status, body } = await server.request(`/support/uploads/${code}`);
        assert.equal(status, 200);
        const upload = JSON.parse(body);
        assert.ok(upload.parts.systemLog.includes('[vkt_configurator_lib::'), 'the system log is in the upload');
        for (const personal of [os.homedir(), LOGIN]) assert.ok(!body.includes(personal), `the upload holds ${personal}`);
    });
});
