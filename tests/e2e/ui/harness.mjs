// Runs the built interface in Debian's Chromium against the real core: the program's headless face with the
// simulated pedal stands behind a bridge shim injected into the page, and this harness plays the desktop
// host (version, log, message box, opener, window close).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { answerStatsConsent } from '../support/stats_consent.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const binary = process.env.VKT_BINARY ?? path.join(repo, 'build/vkt-configurator');
// The build puts Vite's output beside the program unless told otherwise.
export const uiDist = process.env.VKT_UI_DIST ?? path.join(path.dirname(binary), 'ui-dist');

const { chromium } = createRequire(path.join(repo, 'ui/package.json'))('playwright-core');

// The same policy the program serves its pages with (connect-src as for a build with no server URL).
const CSP =
  "default-src 'self'; base-uri 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self' http://localhost:* http://127.0.0.1:*; " +
  "object-src 'none'; form-action 'none'; frame-ancestors 'none'";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.png': 'image/png',
  '.json': 'application/json',
};

function serveInterface(port) {
  const index = path.join(uiDist, 'index.html');
  if (!existsSync(index)) throw new Error(`No built interface at ${uiDist} (set VKT_UI_DIST)`);
  const server = createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = path.join(uiDist, path.normalize(pathname));
    if (!file.startsWith(uiDist)) file = index;
    const isFile = existsSync(file) && statSync(file).isFile();
    // A path without a file name extension is a route of the page.
    if (!isFile && path.extname(pathname) === '') file = index;
    else if (!isFile) {
      response.writeHead(404, { 'Content-Security-Policy': CSP }).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
      'Content-Security-Policy': CSP,
      'Cache-Control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// The program's headless face: JSON lines in, JSON lines out, answers by id. `program` may be a copy of the
// program in a folder of the test's own; `env` joins the environment.
function startCore(args, env, onPush, program = binary, statsConsent = false) {
  const home = mkdtempSync(path.join(tmpdir(), 'vkt-ui-e2e-'));
  if (statsConsent !== null) answerStatsConsent(path.join(home, 'data'), statsConsent);
  const child = spawn(program, ['--headless', ...args], {
    env: {
      ...process.env,
      ...env,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_STATE_HOME: path.join(home, 'state'),
      ...env,
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const waiting = new Map();
  let nextId = 1;
  let buffered = '';
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.on('data', (chunk) => {
    buffered += chunk;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      const line = buffered.slice(0, newline);
      buffered = buffered.slice(newline + 1);
      if (!line.trim()) continue;
      const message = JSON.parse(line);
      if (typeof message.id === 'number' && waiting.has(message.id)) {
        waiting.get(message.id)(message);
        waiting.delete(message.id);
      } else if (message.channel !== undefined || message.event !== undefined) {
        onPush(message);
      }
    }
  });
  return {
    call(cmd, args = {}) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, (message) => resolve('ok' in message ? { ok: message.ok } : { error: message.error }));
        child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
      });
    },
    stderr: () => stderr,
    // The program's own log file.
    logFile: path.join(home, 'state/com.vektorik.configurator/logs/vkt-configurator.log'),
    async stop() {
      child.stdin.end();
      const ended = new Promise((resolve) => child.once('close', resolve));
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(timer);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

let version;
function programVersion() {
  version ??= spawnSync(binary, ['--version'], { encoding: 'utf8' }).stdout.trim().split(/\s+/).pop();
  return version;
}

// Starts the core, the file server and Chromium; `open(path)` loads a page of the interface.
// `override(cmd, answer)` makes the harness answer a command itself, as a faulty link to the pedal would.
// `env` joins the core's environment (a maker server's address, say); `program` may be a copy of the program
// in a folder of the test's own. A `userDataDir` of the caller's survives `stop()`: a second harness on it and
// on the first one's `port` (the page's origin, which its local storage belongs to) is the same computer
// started again. `statsConsent` is the owner's earlier answer to the usage statistics question (null: not
// asked yet, so the consent dialog greets the page). `trustServerCertificate` lets the page reach a maker server
// over https with its own certificate, as the window does when VKT_SERVER_CA names it.
export async function startHarness({
  coreArgs = ['--simulated-pedal'],
  colorScheme = 'light',
  viewport = { width: 1280, height: 860 },
  env = {},
  userDataDir,
  port = 0,
  program,
  statsConsent = false,
  trustServerCertificate = false,
} = {}) {
  const server = await serveInterface(port);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const hostCalls = [];
  const overrides = new Map();
  // How often the page called each command (a count, not a list: the live values are asked for all the time).
  const commandCounts = new Map();
  const hostFailures = new Map();
  let page;
  const channelSeq = new Map();
  const push = (message) => {
    let pushed = message;
    if (message.channel !== undefined) {
      const seq = channelSeq.get(message.channel) ?? 0;
      channelSeq.set(message.channel, seq + 1);
      pushed = { channel: message.channel, seq, message: message.message };
    }
    page?.evaluate((object) => window.__vktBridge?.receive(object), pushed).catch(() => undefined);
  };
  const core = startCore(coreArgs, env, push, program, statsConsent);

  const profileDir = userDataDir ?? mkdtempSync(path.join(tmpdir(), 'vkt-chromium-'));
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport,
    colorScheme,
    ignoreHTTPSErrors: trustServerCertificate,
  });
  page = context.pages()[0] ?? (await context.newPage());
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));

  async function answer(text) {
    const request = JSON.parse(text);
    if (typeof request.host === 'string') {
      hostCalls.push(request);
      if (hostFailures.has(request.host)) return { error: hostFailures.get(request.host) };
      if (request.host === 'version') return { ok: programVersion() };
      return { ok: null };
    }
    commandCounts.set(request.cmd, (commandCounts.get(request.cmd) ?? 0) + 1);
    const override = overrides.get(request.cmd);
    if (override?.instead) return override.answerWith(null, request.args ?? {});
    const real = await core.call(request.cmd, request.args ?? {});
    return override ? override.answerWith(real, request.args ?? {}) ?? real : real;
  }
  await page.exposeFunction('__vktHarnessPost', async (text) => JSON.stringify(await answer(text)));
  await page.addInitScript(() => {
    window.__vktShim = { postMessage: (text) => window.__vktHarnessPost(text) };
  });

  return {
    page,
    core,
    hostCalls,
    pageErrors,
    origin,
    port: server.address().port,
    async open(route) {
      await page.goto(origin + route);
    },
    // Setup's connect button, then the dashboard with the pedal connected and its profile shown.
    async toDashboard() {
      await page.goto(`${origin}/`);
      await page.getByTestId('connect').click();
      await page.waitForURL('**/dashboard', { timeout: 15000 });
      await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor({ timeout: 15000 });
      await page.getByTestId('profile-panel').waitFor({ timeout: 15000 });
    },
    // With `instead`, the command never reaches the core: a write the pedal refused.
    override(cmd, answerWith, { instead = false } = {}) {
      overrides.set(cmd, { answerWith, instead });
    },
    clearOverride(cmd) {
      overrides.delete(cmd);
    },
    // The desktop failing a host service, as a desktop without an opener fails "open_url".
    failHost(service, error) {
      hostFailures.set(service, error);
    },
    push,
    commandCount: (cmd) => commandCounts.get(cmd) ?? 0,
    // The interface's own log lines, as the host log received them.
    logLines: () => hostCalls.filter((call) => call.host === 'log').map((call) => call.message),
    async stop() {
      await context.close().catch(() => undefined);
      await core.stop();
      await new Promise((resolve) => server.close(resolve));
      if (!userDataDir) rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

// A harness with the pedal connected on the dashboard, past the calibration wizard that greets a new owner.
export async function startOnDashboard(options) {
  const harness = await startHarness(options);
  try {
    await harness.page.addInitScript(() => localStorage.setItem('vkt_skip_wizard', 'true'));
    await harness.toDashboard();
  } catch (error) {
    await harness.stop();
    throw error;
  }
  return harness;
}
