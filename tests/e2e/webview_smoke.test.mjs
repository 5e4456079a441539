// The real program in the real web view, driven by WebKitWebDriver under Xvfb: the embedded interface, its
// content security policy, the navigation guard, the bridge, the walk from Setup to the live dashboard on the
// simulated pedal, and the close button's guard, proven together.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/webview_smoke.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { elementKey, eventually, homeFolders, removeHome, running, sessionCalls, sleep, startDriver } from './support/webdriver.mjs';
import { answerStatsConsent } from './support/stats_consent.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const binary = path.resolve(process.env.VKT_BINARY || path.join(repo, 'build/vkt-configurator'));
// VKT_SERVER_URL's origin must join the policy's connect-src; .invalid never resolves, so nothing is reached.
const serverUrl = 'https://smoke.invalid:8443/configurator/v1';
const expectedPolicy =
    "default-src 'self'; base-uri 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
    "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self' ipc: https://vektorik.com " +
    'https://configurator.vektorik.com https://smoke.invalid:8443 http://localhost:* http://127.0.0.1:* ' +
    "ws://localhost:* ws://127.0.0.1:*; object-src 'none'; form-action 'none'; frame-ancestors 'none'";

// A stand-in for the desktop's browser and mail program: it records each address it is asked to open.
function installFakeBrowser(home) {
    const applications = path.join(home, 'data/applications');
    fs.mkdirSync(applications, { recursive: true });
    fs.mkdirSync(path.join(home, 'config'), { recursive: true });
    const opened = path.join(home, 'opened.txt');
    const script = path.join(home, 'fake-browser');
    fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
    fs.writeFileSync(
        path.join(applications, 'vkt-smoke-browser.desktop'),
        '[Desktop Entry]\nType=Application\nName=Smoke browser\nNoDisplay=true\n' +
            `Exec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n`,
    );
    fs.writeFileSync(
        path.join(home, 'config/mimeapps.list'),
        '[Default Applications]\nx-scheme-handler/http=vkt-smoke-browser.desktop\n' +
            'x-scheme-handler/https=vkt-smoke-browser.desktop\nx-scheme-handler/mailto=vkt-smoke-browser.desktop\n',
    );
    return () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
}

// The X server the program shows its window on: xvfb-run hands the driver, and so the program, its address.
function displayOf(pid) {
    const environment = Object.fromEntries(
        fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).map((entry) => {
            const at = entry.indexOf('=');
            return [entry.slice(0, at), entry.slice(at + 1)];
        }),
    );
    return { DISPLAY: environment.DISPLAY, XAUTHORITY: environment.XAUTHORITY ?? '' };
}

// Presses the window's close button: the message a window manager sends, which GTK turns into "delete-event".
function pressCloseButton(pid) {
    // Debian's python3-xlib is installed for Debian's own Python, whatever else PATH offers.
    const pressed = spawnSync('/usr/bin/python3', [path.join(here, 'ask_window_to_close.py'), String(pid)], {
        env: { ...process.env, ...displayOf(pid) },
        encoding: 'utf8',
    });
    assert.equal(pressed.status, 0, `the close button could not be pressed: ${pressed.stderr}`);
}

describe('the window face under WebKitWebDriver', { timeout: 240_000 }, () => {
    let home;
    let driver;
    let session;
    let openedAddresses;

    const webdriver = (...request) => driver.request(...request);
    const execute = (...call) => sessionCalls(driver, session).execute(...call);
    const executeAsync = (...call) => sessionCalls(driver, session).executeAsync(...call);
    const click = (selector) => sessionCalls(driver, session).click(selector);
    const withDriverLog = (error) => driver.withOutput(error);
    const logFile = () => path.join(home, 'state/com.vektorik.configurator/logs/vkt-configurator.log');
    const programProcesses = () => driver.programProcesses();

    // A new session starts a new program; the driver serves one after another.
    async function startProgram() {
        // One left by a failed case would be in the way: the driver runs one session at a time.
        if (session) {
            const left = programProcesses();
            await webdriver('DELETE', `/session/${session}`).catch(() => {});
            session = undefined;
            await eventually('the last program exiting', () => left.every((pid) => !running(pid)));
        }
        session = await driver.startSession();
        const [program] = programProcesses();
        return program;
    }

    // Clicked after the script has answered: a click that closes the window would take the answer with it.
    const clickButton = (text) =>
        execute(
            `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
             if (button) setTimeout(() => button.click(), 200);
             return !!button;`,
            [text],
        );
    const activeOutputs = () =>
        execute(`return ['ch1', 'ch2', 'ch3'].map(
            (key) => document.querySelector('[data-testid="active-output-' + key + '-value"]')?.textContent ?? null);`);
    const showsSetup = () => execute("return !!document.querySelector('[data-testid=\"connect\"]');");

    // Setup's connect button, then the dashboard with the pedal connected, as a user gets there.
    async function walkToDashboard() {
        await eventually('the Setup page', showsSetup);
        await click('[data-testid="connect"]');
        await eventually('the dashboard', async () =>
            (await webdriver('GET', `/session/${session}/url`)) === 'vkt://app/dashboard',
        );
        await eventually('the pedal connected', () =>
            execute("return document.querySelector('[data-testid=\"connection-status\"]')?.textContent === 'connected';"),
        );
        // The calibration wizard greets an owner who hasn't declined it; closed, it stays closed for the visit.
        if (await eventually('the dashboard showing', () => execute(`return document.querySelector('[data-testid="calibration-wizard"]') ? 'wizard' : document.querySelector('[data-testid="apply-bar"]') ? 'dashboard' : null;`)) === 'wizard') {
            assert.ok(await clickButton('Close Wizard'));
            await eventually('the wizard closing', async () => !(await wizardText()));
        }
    }
    const wizardText = () => execute(`return document.querySelector('[data-testid="calibration-wizard"]')?.textContent ?? null;`);

    // Unapplied changes, made as a user makes them: what the close button's guard is there for.
    const showsUnappliedChanges = () => execute("return !!document.querySelector('[data-testid=\"revert\"]');");
    async function editSomething() {
        await click('[data-testid="start-ch2-plus"]');
        return eventually('the edit showing as unapplied', showsUnappliedChanges);
    }
    const closeDialogShown = () =>
        execute(`return document.querySelector('[data-testid="unapplied-changes-dialog"]')?.textContent ?? null;`);
    // Every program of this run writes the same log; each that ends normally adds its own last words.
    const closedWindows = () =>
        fs.existsSync(logFile()) ? fs.readFileSync(logFile(), 'utf8').split('The window has closed').length - 1 : 0;
    // The program ended by itself, from its event loop rather than killed. The driver still counts its
    // session until told.
    async function programEnded(program, closedBefore) {
        await eventually('the program exiting', () => !running(program));
        await webdriver('DELETE', `/session/${session}`).catch(() => {});
        session = undefined;
        assert.equal(closedWindows(), closedBefore + 1);
    }

    before(async () => {
        assert.ok(fs.existsSync(binary), `no program at ${binary} (set VKT_BINARY)`);
        home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-webview-smoke-'));
        openedAddresses = installFakeBrowser(home);
        // The driver hands its environment to the program it starts.
        const env = {
            ...process.env,
            ...homeFolders(home),
            VKT_SERVER_URL: serverUrl,
        };
        delete env.VKT_DEVTOOLS;
        delete env.VKT_SERVER_CA;
        answerStatsConsent(env.XDG_DATA_HOME);
        driver = await startDriver({ env, binary });
        await startProgram();
    });

    after(async () => {
        if (session) await webdriver('DELETE', `/session/${session}`).catch(() => {});
        await driver?.stop();
        if (home) await removeHome(home, path.join(home, 'cache'));
    });

    it('shows the embedded interface from vkt://app/', async () => {
        await eventually('the interface filling #root', () =>
            execute("const root = document.getElementById('root'); return !!root && root.children.length > 0;"),
        ).catch((error) => {
            throw withDriverLog(error);
        });
        const url = await webdriver('GET', `/session/${session}/url`);
        assert.match(url, /^vkt:\/\/app\//);
        // The interface keeps its settings in local storage, which an origin of a custom scheme may be denied.
        const stored = await execute("localStorage.setItem('vktSmoke', 'kept'); return localStorage.getItem('vktSmoke');");
        assert.equal(stored, 'kept');
        // A client-side route is the entry page; a missing file is a failed load, not the entry page.
        const served = await executeAsync(`
            const done = arguments[arguments.length - 1];
            const load = (path) => fetch(path).then(async (r) => r.status + ' ' + (await r.text()).includes('id="root"'),
                                                    () => 'failed');
            Promise.all(['/dashboard/system', '/assets/missing.js'].map(load)).then(done);`);
        assert.deepEqual(served, ['200 true', 'failed']);
    });

    it('serves every built interface file byte for byte with its type, again once the program let go of it', async () => {
        // The program drops its own pages of a served file when WebKit releases it; the next request reads
        // them back from the program's file. Two rounds, so that the second is served from pages dropped after
        // the first.
        const dist = path.join(path.dirname(binary), 'ui-dist');
        assert.ok(fs.existsSync(dist), `no built interface at ${dist}`);
        const types = {
            '.html': 'text/html; charset=utf-8',
            '.js': 'text/javascript; charset=utf-8',
            '.css': 'text/css; charset=utf-8',
            '.svg': 'image/svg+xml; charset=utf-8',
            '.woff2': 'font/woff2',
        };
        const files = fs
            .readdirSync(dist, { recursive: true })
            .filter((name) => fs.statSync(path.join(dist, name)).isFile())
            .map((name) => name.split(path.sep).join('/'));
        assert.ok(files.length > 5, `only ${files.length} files in ${dist}`);
        const expected = files.map((name) => {
            const bytes = fs.readFileSync(path.join(dist, name));
            return `${name} ${types[path.extname(name)] ?? 'application/octet-stream'} ${crypto.createHash('sha256').update(bytes).digest('hex')}`;
        });
        const round = () =>
            executeAsync(
                `const done = arguments[arguments.length - 1];
                 const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
                 Promise.all(arguments[0].map(async (name) => {
                     const response = await fetch('/' + name);
                     const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
                     return name + ' ' + response.headers.get('content-type') + ' ' + hex(digest);
                 })).then(done, (error) => done(String(error)));`,
                [files],
            );
        assert.deepEqual(await round(), expected);
        await sleep(500);
        assert.deepEqual(await round(), expected);
    });

    it('enforces the content security policy sent with the interface', async () => {
        const seen = await executeAsync(`
            const done = arguments[arguments.length - 1];
            (async () => {
                const violations = [];
                document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
                let evalRan = false;
                try { evalRan = eval('1') === 1; } catch {}
                window.__smokeInlineRan = false;
                const inline = document.createElement('script');
                inline.textContent = 'window.__smokeInlineRan = true';
                document.head.appendChild(inline);
                let foreignFetch = 'answered';
                try { await fetch('https://example.com/'); } catch { foreignFetch = 'failed'; }
                const header = (await fetch('/index.html')).headers.get('content-security-policy');
                const inlineRan = window.__smokeInlineRan;
                setTimeout(() => done({ evalRan, inlineRan, foreignFetch, violations, header }), 200);
            })().catch((error) => done({ error: String(error) }));`);
        assert.equal(seen.header, expectedPolicy);
        assert.equal(seen.evalRan, false, 'eval ran');
        assert.equal(seen.inlineRan, false, 'an inline script ran');
        assert.equal(seen.foreignFetch, 'failed');
        for (const directive of ['script-src', 'connect-src'])
            assert.ok(
                seen.violations.some((v) => v.startsWith(directive)),
                `no ${directive} violation in ${seen.violations}`,
            );
    });

    it('carries commands and host calls through the bridge', async () => {
        const cases = [
            {
                post: JSON.stringify({ cmd: 'scan_for_devices', args: {} }),
                check: (answer) => {
                    assert.ok(Array.isArray(answer.ok), JSON.stringify(answer));
                    assert.ok(
                        answer.ok.some(
                            (d) => d.product.includes('Simulated') && d.vid === 1155 && d.pid === 42357,
                        ),
                        JSON.stringify(answer),
                    );
                },
            },
            { post: JSON.stringify({ cmd: 'nope', args: {} }), answer: { error: 'command nope not found' } },
            { post: JSON.stringify({ host: 'version' }), answer: { ok: '1.2.3' } },
            {
                post: JSON.stringify({
                    host: 'log', level: 3, message: 'smoke-test line', location: 'smoke@webview_smoke.mjs:1:1',
                    file: 'webview_smoke.mjs', line: 1, keyValues: { run: 'smoke' },
                }),
                answer: { ok: null },
            },
            {
                post: JSON.stringify({ host: 'open_url', url: 'https://vektorik.com/downloads' }),
                answer: { ok: null },
            },
            { post: JSON.stringify({ host: 'open_url', url: 'file:///etc/passwd' }), refused: true },
            { post: JSON.stringify({ host: 'teleport' }), refused: true },
            { post: JSON.stringify({ cmd: 'scan_for_devices', args: [1] }), refused: true },
            { post: '{"cmd": ', refused: true },
            // Copying or writing 100,000 nested arrays would recurse once per level.
            {
                post: `{"cmd": "scan_for_devices", "args": {"a": ${'['.repeat(100_000)}${']'.repeat(100_000)}}}`,
                answer: { error: 'The message is not valid JSON: arrays and objects nested deeper than 256 levels' },
            },
            { post: { cmd: 'scan_for_devices' }, refused: true },
        ];
        const answers = await executeAsync(
            `const [messages, done] = [arguments[0], arguments[arguments.length - 1]];
             Promise.all(messages.map((m) => window.webkit.messageHandlers.vkt.postMessage(m)
                 .then((text) => text, (error) => 'rejected: ' + error))).then(done);`,
            [cases.map((c) => c.post)],
        );
        cases.forEach((c, index) => {
            const label = `answer to ${JSON.stringify(c.post).slice(0, 200)}: ${answers[index]}`;
            assert.equal(typeof answers[index], 'string', label);
            const answer = JSON.parse(answers[index]);
            if (c.check) c.check(answer);
            if (c.answer) assert.deepEqual(answer, c.answer, label);
            if (c.refused) assert.deepEqual(Object.keys(answer), ['error'], label);
        });
        await eventually('the browser opening the address', () =>
            openedAddresses().includes('https://vektorik.com/downloads'),
        );
        assert.ok(!openedAddresses().some((a) => a.startsWith('file:')), `opened ${openedAddresses()}`);
    });

    it('keeps the window on the interface and sends other addresses to the browser', async () => {
        await execute(`
            window.__smokeStay = 'still here';
            const link = document.createElement('a');
            link.id = 'smoke-new-window';
            link.href = 'https://example.com/new-window';
            link.target = '_blank';
            link.textContent = 'new window';
            link.style = 'position:fixed;top:0;left:0;z-index:2147483647;font-size:48px;background:#fff';
            document.body.appendChild(link);
            location.href = 'https://example.com/away';
            return true;`);
        const link = await webdriver('POST', `/session/${session}/element`, {
            using: 'css selector',
            value: '#smoke-new-window',
        });
        await webdriver('POST', `/session/${session}/element/${link[elementKey]}/click`, {});
        const sent = ['https://example.com/away', 'https://example.com/new-window'];
        await eventually('both addresses reaching the browser', () =>
            sent.every((address) => openedAddresses().includes(address)),
        );
        assert.match(await webdriver('GET', `/session/${session}/url`), /^vkt:\/\/app\//);
        // The same document: not even a reload of the interface happened.
        assert.equal(await execute('return window.__smokeStay;'), 'still here');
        assert.equal((await webdriver('GET', `/session/${session}/window/handles`)).length, 1);
    });

    it('walks from Setup to the dashboard and shows the pedal live', async () => {
        // The previous case left the Setup page showing.
        await walkToDashboard();
        const profile = await execute("return document.querySelector('[data-testid=\"active-profile\"]').textContent;");
        assert.match(profile, /^PROFILE ACTIVE: P\d+ \(.+\)$/);
        const first = await activeOutputs();
        for (const text of first) assert.match(text, /^[\d,]+ \/ 65,535$/);
        // The simulated pedals move: live values reach the meters through the bridge, frame after frame.
        await eventually('the meters moving', async () => {
            const now = await activeOutputs();
            return now.some((text, i) => text !== first[i]);
        });
        const signals = await execute(
            "return ['ch1', 'ch2', 'ch3'].map((key) => document.querySelector('[data-testid=\"signal-' + key + '\"]').textContent);",
        );
        assert.deepEqual(signals, ['CONNECTED', 'CONNECTED', 'CONNECTED']);
    });

    it('opens a curve editor whose plot and live marker work in the web view', async () => {
        // The previous case left the live dashboard showing.
        await click('[data-testid="open-editor-ch2"]');
        const editor = () =>
            execute(`const editor = document.querySelector('[data-testid="curve-editor"]');
                     if (!editor) return null;
                     const marker = editor.querySelector('[data-testid="live-marker"]');
                     return { title: editor.querySelector('h2').textContent,
                              nodes: editor.querySelectorAll('[data-testid^="curve-node-"]').length,
                              curve: editor.querySelector('[data-testid="working-curve"]').getAttribute('d'),
                              out: marker.querySelector('[data-testid="live-out"]').textContent,
                              at: marker.getAttribute('transform') };`);
        const first = await eventually('the editor opening', editor);
        assert.equal(first.title, 'Brake Interpolation Editor');
        assert.equal(first.nodes, 17);
        assert.match(first.curve, /^M0 100 L6\.25 93\.75 /);
        assert.match(first.out, /^OUT: \d+%$/);
        // The simulated brake moves: its live reading reaches the marker frame after frame.
        await eventually('the live marker moving', async () => (await editor()).at !== first.at);

        // The arrow key nudges the focused node, through WebKit's own key events.
        const nodeValue = () =>
            execute(`return Number(document.querySelector('[data-testid="curve-node-8"]').getAttribute('aria-valuenow'));`);
        assert.equal(
            await execute(`const node = document.querySelector('[data-testid="curve-node-8"]');
                           node.focus();
                           return document.activeElement === node;`),
            true,
        );
        const before = await nodeValue();
        await webdriver('POST', `/session/${session}/actions`, {
            actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE013' }, { type: 'keyUp', value: '\uE013' }] }],
        });
        const after = await eventually('the node moving', async () => {
            const now = await nodeValue();
            return now !== before ? now : null;
        });
        assert.equal(after - before, 655);
        await click('[data-testid="curve-editor"] button[aria-label="Close"]');
        await eventually('the editor closing', async () => (await editor()) === null);
        assert.equal(
            await execute("return document.querySelector('[data-testid=\"apply-bar\"]').textContent.includes('Unapplied Changes');"),
            false,
        );
    });

    it('shows the brake force on its card, switches the pedal response on the System page and marks the live point on the Travel Analyzer', async () => {
        // No server answers in this run: the brake shows sensor force, estimated until its zero is measured.
        const force = await eventually('the brake force', () =>
            execute(`return document.querySelector('[data-testid="brake-force"]')?.textContent ?? null;`),
        );
        assert.match(force, /^≈ \d+\.\d KG$/);
        await click('a[href="/dashboard/system"]');
        await eventually('the pedal response read', () =>
            execute(`return document.querySelector('[data-testid="response-Balanced"]')?.getAttribute('aria-checked') === 'true';`),
        );
        await click('[data-testid="response-Smooth"]');
        const outcome = await eventually('the new response', () =>
            execute(`return document.querySelector('[data-testid="response-outcome"]')?.textContent ?? null;`),
        );
        assert.equal(outcome, 'Your pedals now use Smooth.');
        await click('[data-testid="response-Balanced"]');
        await eventually('back to Balanced', () =>
            execute(`return document.querySelector('[data-testid="response-outcome"]')?.textContent === 'Your pedals now use Balanced.';`),
        );
        // The Travel Analyzer's live marker follows the simulated pedals.
        await click('a[href="/dashboard/travel"]');
        const marker = await eventually('the live marker', () =>
            execute(`return document.querySelector('[data-testid="live-marker"]')?.textContent ?? null;`),
        );
        assert.match(marker, /^BRK: ≈ \d+\.\d kgACC: \d+%$/);
        await click('a[href="/dashboard"]');
        await eventually('the dashboard again', async () => (await webdriver('GET', `/session/${session}/url`)) === 'vkt://app/dashboard');
        // The wizard greets an owner who has not declined it each time the dashboard opens.
        await eventually('the wizard greeting again', wizardText);
        assert.ok(await clickButton('Close Wizard'));
        await eventually('the wizard closing', async () => !(await wizardText()));
    });

    it('opens the calibration wizard from the sidebar button', async () => {
        await click('button[title="Calibration Wizard"]');
        const text = await eventually('the wizard', wizardText);
        assert.match(await webdriver('GET', `/session/${session}/url`), /^vkt:\/\/app\/dashboard\?wizard=true$/);
        assert.ok(text.includes('Initial Calibration Wizard'), text);
        assert.ok(text.includes("Welcome to Vektorik! Let's calibrate your pedals to ensure maximum precision."), text);
        // The simulated pedals have a signal on every channel.
        await eventually('every channel detected', async () =>
            (await execute(`return ['ch1', 'ch2', 'ch3'].map((key) => document.querySelector('[data-testid="detect-' + key + '"]').textContent);`))
                .every((box) => box.endsWith('DETECTED')),
        );
        assert.ok(await clickButton('Close Wizard'));
        await eventually('the wizard closing', async () => !(await wizardText()));
        assert.equal(await webdriver('GET', `/session/${session}/url`), 'vkt://app/dashboard');
    });

    it('ends the program cleanly when the session is deleted', async () => {
        const [program] = programProcesses();
        assert.ok(program, 'the program is not running under the driver');
        await webdriver('DELETE', `/session/${session}`);
        session = undefined;
        await eventually('the program exiting', () => !running(program));
        const log = fs.readFileSync(logFile(), 'utf8');
        assert.match(log, /\[webview:smoke@webview_smoke\.mjs:1:1\]\[INFO\] smoke-test line run=smoke/);
        // Its own last words: the event loop returned rather than the driver killing the program.
        assert.match(log, /The window has closed/);
        const troubles = log
            .split('\n')
            .filter((line) => /\[vkt_configurator_lib::webview\]\[(WARN|ERROR)\]/.test(line))
            .filter((line) => !line.endsWith('The interface has no file for vkt://app/assets/missing.js'));
        assert.deepEqual(troubles, []);
    });

    it('holds the close button over unapplied changes until the user discards them', async () => {
        const program = await startProgram();
        const closedBefore = closedWindows();
        await walkToDashboard();
        assert.equal(await editSomething(), true);

        pressCloseButton(program);
        const text = await eventually('the page asking about the unapplied changes', closeDialogShown);
        assert.match(text, /Closing the app discards your unapplied changes to P\d+\./);
        assert.ok(await clickButton('Stay Here'));
        await eventually('the dialog closing', async () => (await closeDialogShown()) === null);
        await sleep(500);
        assert.ok(running(program), 'the window closed although the user stayed');
        assert.equal(await showsUnappliedChanges(), true);

        pressCloseButton(program);
        await eventually('the page asking again', closeDialogShown);
        assert.ok(await clickButton('Discard & Close'));
        await programEnded(program, closedBefore);
    });

    // Whatever guarded the window before, a new page must not hold it: the edits stay unapplied, so a guard
    // left over from the old page would keep the window open. (A crash of the web process drops the guard
    // too, but under automation the session, and so the program, ends with the crashed page.)
    it('lets the window close once a new page has replaced the guarded one', async () => {
        const program = await startProgram();
        const closedBefore = closedWindows();
        await walkToDashboard();
        assert.equal(await editSomething(), true);
        await execute("location.href = 'vkt://app/'; return true;");
        await eventually('the Setup page of the new page', showsSetup);
        pressCloseButton(program);
        await programEnded(program, closedBefore);
    });

    it('lets the window close when the guarded page hangs', async () => {
        const program = await startProgram();
        const closedBefore = closedWindows();
        await walkToDashboard();
        assert.equal(await editSomething(), true);
        // Later, so that the driver has its answer before the page stops answering anything.
        await execute('setTimeout(() => { for (;;); }, 500); return true;');
        await sleep(1000);
        // The first press goes to the page, which never answers; WebKit then marks it unresponsive.
        pressCloseButton(program);
        await eventually(
            'the second press closing the window',
            () => {
                if (running(program)) pressCloseButton(program);
                return !running(program);
            },
            30_000,
        );
        await programEnded(program, closedBefore);
    });
});
