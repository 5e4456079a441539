// The Mechanical Setup page in the real window against the local maker server over HTTPS, as scripts/run
// starts them: the brake's mechanism drawn from the server's answer, and a slider that changes the chart.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/webview_mechanical_setup.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { binary, logShows } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';
import { answerStatsConsent } from './support/stats_consent.mjs';
import { eventually, homeFolders, removeHome, sessionCalls, startDriver } from './support/webdriver.mjs';

describe('Mechanical Setup in the window', { timeout: 240_000 }, () => {
    let home;
    let server;
    let driver;
    let page;

    before(async () => {
        assert.ok(fs.existsSync(binary), `no program at ${binary} (set VKT_BINARY)`);
        home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-webview-mechanical-'));
        server = await startMakerServer({ demo: true, tls: true });
        const env = { ...process.env, ...homeFolders(home), ...server.env };
        delete env.VKT_DEVTOOLS;
        answerStatsConsent(env.XDG_DATA_HOME);
        driver = await startDriver({ env, binary });
        page = sessionCalls(driver, await driver.startSession());
    });

    after(async () => {
        await driver?.stop();
        await server?.stop();
        if (home) await removeHome(home, path.join(home, 'cache'));
    });

    const chartPath = () => page.execute("return document.querySelector('[data-testid=pedal-brake] [data-testid=chart-safe]')?.getAttribute('d') ?? null;");

    it('draws the brake from the server and redraws the chart when a slider moves', async () => {
        await eventually('the Setup page', () => page.execute("return !!document.querySelector('[data-testid=\"connect\"]');"));
        await page.execute("localStorage.setItem('vkt_skip_wizard', 'true');");
        await page.click('[data-testid="connect"]');
        await eventually('the dashboard', async () => (await page.url()) === 'vkt://app/dashboard');
        await eventually('"Mechanical Setup" in the sidebar', () => page.execute("return !!document.querySelector('a[href=\"/dashboard/beta\"]');"), 30_000)
            .catch((error) => {
                throw driver.withOutput(error);
            });
        await page.click('a[href="/dashboard/beta"]');
        await eventually('the brake tab', () => page.execute("return !!document.querySelector('[data-testid=tab-brake]');"), 30_000);
        await page.click('[data-testid="tab-brake"]');
        await eventually('the brake chart', async () => (await chartPath()) !== null, 30_000);
        const parts = await page.execute(
            "return [...document.querySelectorAll('[data-testid=pedal-brake] [data-testid=mechanism] [data-part]')].map((node) => node.dataset.part);",
        );
        assert.deepEqual(parts, ['base', 'endStop', 'loadCell', 'padGap', 'spring2', 'spring1', 'plunger', 'bellCrank', 'tieRod', 'arm', 'face']);

        const before = await chartPath();
        await page.execute(`
            const slider = document.querySelector('[data-testid=pedal-brake] #mech-BJ');
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '36');
            slider.dispatchEvent(new Event('input', { bubbles: true }));
            slider.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));`);
        await eventually('the chart for 36 mm of leverage', async () => (await chartPath()) !== before, 30_000);
        assert.equal(await page.execute("return document.querySelector('[data-testid=pedal-brake] [data-testid=value-BJ]').textContent;"), '36.0 mm');
        await logShows(server.log, /POST \/configurator\/v1\/brake\/solve 200/);
    });
});
