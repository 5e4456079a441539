// The real window against the local maker server over HTTPS, as scripts/run starts them: the web view
// trusts exactly the certificate VKT_SERVER_CA names, for the host of VKT_SERVER_URL, so "meta" arrives
// and the sidebar offers "Mechanical Setup"; that certificate on another host, and another certificate on
// the same host, are still refused.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/webview_server.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { binary, logShows } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';
import { eventually, homeFolders, removeHome, sessionCalls, startDriver } from './support/webdriver.mjs';
import { answerStatsConsent } from './support/stats_consent.mjs';

describe('the window with the demo maker server over HTTPS', { timeout: 240_000 }, () => {
    let home;
    let server;
    let stranger;
    let driver;
    let page;

    before(async () => {
        assert.ok(fs.existsSync(binary), `no program at ${binary} (set VKT_BINARY)`);
        home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-webview-server-'));
        server = await startMakerServer({ demo: true, tls: true });
        // Another server on the same host, with a self-signed certificate of its own.
        stranger = await startMakerServer({ tls: true, data: home });
        const env = {
            ...process.env,
            ...homeFolders(home),
            ...server.env,
        };
        delete env.VKT_DEVTOOLS;
        answerStatsConsent(env.XDG_DATA_HOME);
        driver = await startDriver({ env, binary });
        page = sessionCalls(driver, await driver.startSession());
    });

    after(async () => {
        await driver?.stop();
        await server?.stop();
        await stranger?.stop();
        if (home) await removeHome(home, path.join(home, 'cache'));
    });

    const logFile = () => path.join(home, 'state/com.vektorik.configurator/logs/vkt-configurator.log');
    const log = () => (fs.existsSync(logFile()) ? fs.readFileSync(logFile(), 'utf8') : '');

    it('offers "Mechanical Setup" once "meta" has arrived from the server', async () => {
        await eventually('the Setup page', () => page.execute("return !!document.querySelector('[data-testid=\"connect\"]');"));
        await page.click('[data-testid="connect"]');
        await eventually('the dashboard', async () => (await page.url()) === 'vkt://app/dashboard');
        const entries = () =>
            page.execute("return [...document.querySelectorAll('a')].map((a) => a.textContent.trim()).filter(Boolean);");
        await eventually('"Mechanical Setup" in the sidebar', async () => (await entries()).includes('Mechanical Setup'), 30_000)
            .catch((error) => {
                throw driver.withOutput(error);
            });
        await logShows(log, /\[Configurator\] VKT server answers \(model [^)]+\)/);
        assert.doesNotMatch(log(), /VKT server unavailable/);
        await logShows(server.log, /GET \/configurator\/v1\/meta 200/);
        await logShows(log, /The window trusts the certificate in .+ for 127\.0\.0\.1 \(set by VKT_SERVER_CA\)/);
    });

    it('still refuses that certificate on another host, and another certificate on the same host', async () => {
        const port = new URL(server.baseUrl).port;
        const metaRequests = () => server.log().split('GET /configurator/v1/meta 200').length - 1;
        const before = metaRequests();
        const seen = await page.executeAsync(
            `const [addresses, done] = [arguments[0], arguments[arguments.length - 1]];
             const violations = [];
             document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI));
             const get = (address) => fetch(address, { headers: { 'X-VKT-Client': 'app' } })
                 .then((r) => 'answered ' + r.status, (error) => 'failed: ' + error);
             Promise.all(addresses.map(get)).then((results) => setTimeout(() => done({ results, violations }), 200));`,
            [[`${server.baseUrl}/meta`, `https://localhost:${port}/configurator/v1/meta`, `${stranger.baseUrl}/meta`]],
        );
        assert.equal(seen.results[0], 'answered 200');
        assert.match(seen.results[1], /^failed: /);
        assert.match(seen.results[2], /^failed: /);
        // Refused by the certificate check, not by the content security policy, and never reaching a server.
        assert.deepEqual(seen.violations, []);
        await eventually('the answered request in the server\'s log', () => metaRequests() > before);
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.equal(metaRequests(), before + 1);
        assert.doesNotMatch(stranger.log(), /\/meta/);
    });
});
