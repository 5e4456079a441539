// The real program in its window under Xvfb, driven by WebKitWebDriver: the driver with its own X server, a
// session that starts the program, and the few WebDriver calls the smoke tests make. What the program must do
// for it, and the pitfalls met, are in the team's notes on WebKitWebDriver.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

export const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
    const server = net.createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// Polls until `probe` gives something truthy; the last value or error says what never happened.
export async function eventually(what, probe, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
        try {
            last = await probe();
            if (last) return last;
        } catch (error) {
            last = error;
        }
        if (Date.now() > deadline) throw new Error(`${what} did not happen in ${timeoutMs} ms; last: ${last}`);
        await sleep(100);
    }
}

// The program's own folders under a test's `home` (the driver hands its environment to the program it starts).
export function homeFolders(home) {
    return {
        XDG_DATA_HOME: path.join(home, 'data'),
        XDG_CACHE_HOME: path.join(home, 'cache'),
        XDG_STATE_HOME: path.join(home, 'state'),
        XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_RUNTIME_DIR: home,
    };
}

// Process ids below `root`, from /proc.
export function descendants(root) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            // gone meanwhile
        }
    }
    const found = [];
    const queue = [root];
    while (queue.length) {
        for (const child of children.get(queue.shift()) ?? []) {
            found.push(child);
            queue.push(child);
        }
    }
    return found;
}

export const executable = (pid) => {
    try {
        return fs.readlinkSync(`/proc/${pid}/exe`);
    } catch {
        return '';
    }
};

export const running = (pid) => {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
    } catch {
        return false;
    }
};

// Processes started with this environment entry: the program's web and network processes leave the process
// tree when the program ends, but keep its environment.
export function processesWith(environmentEntry) {
    return fs
        .readdirSync('/proc')
        .filter((entry) => {
            if (!/^\d+$/.test(entry)) return false;
            try {
                return fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(environmentEntry);
            } catch {
                return false;
            }
        })
        .map(Number);
}

// Starts WebKitWebDriver on its own X server; the program it starts inherits `env`. One session at a time.
export async function startDriver({ binary, env }) {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    let output = '';
    // -noreset: when a session's program ends and it was the last client, the X server would otherwise reset,
    // and the next session's program, connecting during the reset, could not open the display.
    const driver = spawn(
        'xvfb-run',
        ['-a', '-s', '-screen 0 1920x1080x24 -noreset', 'WebKitWebDriver', `--port=${port}`, '--host=127.0.0.1'],
        { env, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    driver.stdout.on('data', (chunk) => (output += chunk));
    driver.stderr.on('data', (chunk) => (output += chunk));
    const realBinary = fs.realpathSync(binary);
    const isProgram = (pid) => executable(pid) === realBinary;
    const programProcesses = () => descendants(driver.pid).filter(isProgram);
    // The session that `startProgram` opened, for the calls below; tests holding several use `sessionCalls`.
    let session;

    // Every request has a time limit: a program that never offers automation leaves POST /session hanging.
    async function request(method, route, body, timeoutMs = 15_000) {
        const response = await fetch(`${base}${route}`, {
            method,
            headers: { 'content-type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: AbortSignal.timeout(timeoutMs),
        });
        const reply = await response.json();
        if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${JSON.stringify(reply.value)}`);
        return reply.value;
    }
    const inSession = (method, route, body) => request(method, `/session/${session}${route}`, body);
    // A fetch timeout's DOMException has a read-only message: wrap it rather than lose the output to a TypeError.
    const withOutput = (error) => {
        const text = `${error?.message ?? error}\n--- driver and program output (tail) ---\n${output.slice(-4000)}`;
        try {
            error.message = text;
            return error;
        } catch {
            return new Error(text, { cause: error });
        }
    };

    await eventually('the driver being ready', async () => (await request('GET', '/status', undefined, 2000)).ready);

    return {
        request,
        withOutput,
        isProgram,
        programProcesses,
        programs: programProcesses,
        output: () => output,
        // A new session starts a new program with exactly `args` (the driver serves one at a time) and answers
        // its id.
        async startSession(args = ['--automation', '--simulated-pedal']) {
            const created = await request(
                'POST',
                '/session',
                {
                    capabilities: {
                        alwaysMatch: {
                            browserName: 'vkt-configurator',
                            'webkitgtk:browserOptions': { binary, args },
                        },
                    },
                },
                60_000,
            ).catch((error) => {
                throw withOutput(error);
            });
            await eventually('the program running', () => programProcesses().length > 0);
            return created.sessionId;
        },
        // A new session starts the program with these arguments (and "--automation").
        async startProgram(args) {
            session = await this.startSession(['--automation', ...args]);
        },
        execute: (script, args = []) => inSession('POST', '/execute/sync', { script, args }),
        executeAsync: (script, args = []) => inSession('POST', '/execute/async', { script, args }),
        url: () => inSession('GET', '/url'),
        async find(selector) {
            return (await inSession('POST', '/element', { using: 'css selector', value: selector }))[elementKey];
        },
        async click(selector) {
            await inSession('POST', `/element/${await this.find(selector)}/click`, {});
        },
        // The button whose whole text is `text`.
        async clickButton(text) {
            const found = await inSession('POST', '/element', {
                using: 'xpath',
                value: `//button[normalize-space(.)=${JSON.stringify(text)}]`,
            });
            await inSession('POST', `/element/${found[elementKey]}/click`, {});
        },
        // The text of the first element matching `selector`, or null when there is none.
        text: (selector) =>
            inSession('POST', '/execute/sync', {
                script: 'return document.querySelector(arguments[0])?.textContent ?? null;',
                args: [selector],
            }),
        // Types as a keyboard does, so that the page sees each key.
        async type(selector, text) {
            await inSession('POST', `/element/${await this.find(selector)}/value`, { text });
        },
        async stop() {
            if (session) await request('DELETE', `/session/${session}`).catch(() => {});
            session = undefined;
            if (driver.exitCode !== null) return;
            const stopped = new Promise((resolve) => driver.once('exit', resolve));
            // Stop the driver and any program left behind; xvfb-run then stops its X server by itself.
            for (const pid of [...programProcesses(), ...descendants(driver.pid)]) {
                if (executable(pid).endsWith('/WebKitWebDriver') || isProgram(pid)) process.kill(pid, 'SIGTERM');
            }
            await Promise.race([stopped, sleep(10_000)]);
            if (driver.exitCode === null) driver.kill('SIGKILL');
        },
    };
}

// What a session offers the tests: scripts in the page, elements, its address.
export function sessionCalls(driver, session) {
    const execute = (script, args = []) => driver.request('POST', `/session/${session}/execute/sync`, { script, args });
    const executeAsync = (script, args = []) =>
        driver.request('POST', `/session/${session}/execute/async`, { script, args });
    async function click(selector) {
        const found = await driver.request('POST', `/session/${session}/element`, { using: 'css selector', value: selector });
        await driver.request('POST', `/session/${session}/element/${found[elementKey]}/click`, {});
    }
    const url = () => driver.request('GET', `/session/${session}/url`);
    return { execute, executeAsync, click, url };
}

// The program's web processes may still be writing their caches for a moment after it has exited: waits for
// them (they carry XDG_CACHE_HOME=`cacheFolder`), then removes the test's folder.
export async function removeHome(home, cacheFolder) {
    const marker = `XDG_CACHE_HOME=${cacheFolder}`;
    await eventually("the program's helper processes ending", () =>
        processesWith(marker).every((pid) => !running(pid)),
    ).catch(() => processesWith(marker).filter(running).forEach((pid) => process.kill(pid, 'SIGKILL')));
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
