// The Mechanical Setup page in Chromium against the real core with the simulated pedal and
// tools/maker-server's mechanism model: the three views, a brake slider changing the chart and the figures,
// the stored session, and a server that stops answering.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };

async function openMechanicalSetup(page) {
  await page.getByRole('link', { name: 'Mechanical Setup' }).click();
  await page.getByRole('heading', { name: 'Mechanical Setup' }).waitFor(TIMEOUT);
}

describe('Mechanical Setup with the maker server', () => {
  let server;
  let harness;
  let page;
  const solves = [];

  before(async () => {
    server = await startMakerServer();
    harness = await startOnDashboard({ env: { VKT_SERVER_URL: server.baseUrl } });
    page = harness.page;
    page.on('request', (request) => {
      const solve = /\/(\w+)\/solve$/.exec(request.url());
      if (solve && request.method() === 'POST') solves.push({ pedal: solve[1], ...JSON.parse(request.postData()) });
    });
    await openMechanicalSetup(page);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('shows the throttle first and keeps each view alive across tab switches', async () => {
    const throttle = page.getByTestId('pedal-throttle');
    await throttle.getByTestId('chart-safe').waitFor(TIMEOUT);
    await throttle.getByTestId('status-travel').filter({ hasText: 'Valid geometry' }).waitFor();
    await page.getByTestId('tab-brake').click();
    assert.equal(await throttle.isHidden(), true);
    const brake = page.getByTestId('pedal-brake');
    await brake.getByTestId('chart-badge').filter({ hasText: /^Pad gap closes at ~\d+\.\d°$/ }).waitFor(TIMEOUT);
    assert.equal(await page.evaluate(() => localStorage.getItem('vktBetaPedalTab')), 'brake');
    // The drawing places every fitted part of the brake, back to front.
    const parts = await brake.getByTestId('mechanism').locator('[data-part]').evaluateAll((nodes) => nodes.map((node) => node.dataset.part));
    assert.deepEqual(parts, ['base', 'endStop', 'loadCell', 'padGap', 'spring2', 'spring1', 'plunger', 'bellCrank', 'tieRod', 'arm', 'face']);
    // Each pedal asked for its sweep once, with its whole configuration and no edit.
    for (const pedal of ['throttle', 'brake', 'clutch']) {
      const first = solves.find((body) => body.pedal === pedal);
      assert.deepEqual([first.edit, first.frames, typeof first.config], [undefined, undefined, 'object'], pedal);
    }
  });

  test('a brake slider changes the chart and the figures, and the travel moves the shown frame', async () => {
    const brake = page.getByTestId('pedal-brake');
    const travel = brake.getByTestId('travel-slider');
    await travel.fill('12');
    await brake.getByTestId('travel-text').filter({ hasText: /^12\.0° · \d+\.\d mm$/ }).waitFor();
    const footBefore = await brake.getByTestId('metric-foot').locator('dd').first().textContent();
    const pathBefore = await brake.getByTestId('chart-safe').getAttribute('d');
    const before = solves.length;
    const bj = brake.locator('#mech-BJ');
    await bj.focus();
    for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowLeft');
    await brake.getByTestId('value-BJ').filter({ hasText: '42.0 mm' }).waitFor();
    await page.waitForFunction((d) => document.querySelector('[data-testid=pedal-brake] [data-testid=chart-safe]')?.getAttribute('d') !== d, pathBefore, TIMEOUT);
    await brake.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    const footAfter = await brake.getByTestId('metric-foot').locator('dd').first().textContent();
    assert.notEqual(footAfter, footBefore);
    assert.match(footAfter, /^\d+\.\d kgf$/);
    const sent = solves.slice(before);
    assert.ok(sent.length >= 2, JSON.stringify(sent));
    // Every move asked for one frame at the travel shown, and letting go for the whole sweep with the newest value.
    assert.ok(sent.some((body) => body.frames === 'single' && body.travelDeg === 12 && body.edit.field === 'BJ'));
    const last = sent.at(-1);
    assert.deepEqual([last.frames, last.edit], [undefined, { type: 'set', field: 'BJ', value: 42 }]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vktBetaSession.brake')));
    assert.equal(stored.config.BJ, 42);
    assert.equal(stored.travel, 12);
  });

  test('an option and a tune action are solved in full and the answer shows', async () => {
    const brake = page.getByTestId('pedal-brake');
    await brake.getByTestId('option-springs').getByRole('button', { name: 'Blue + Blue' }).click();
    await brake.getByTestId('option-springs').getByRole('button', { name: 'Blue + Blue', pressed: true }).waitFor();
    await brake.getByTestId('tune-firmer').click();
    await brake.getByTestId('value-BJ').filter({ hasText: '39.5 mm' }).waitFor(TIMEOUT);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vktBetaSession.brake')));
    assert.deepEqual([stored.config.springs, stored.config.BJ], ['SS', 39.5]);
  });

  test('the page opened again starts from the stored session', async () => {
    await page.getByRole('link', { name: 'Calibration & Curves' }).click();
    await openMechanicalSetup(page);
    const brake = page.getByTestId('pedal-brake');
    await brake.getByTestId('value-BJ').filter({ hasText: '39.5 mm' }).waitFor(TIMEOUT);
    await brake.getByTestId('travel-text').filter({ hasText: /^12\.0°/ }).waitFor();
  });

  test('a server that stops answering keeps the last answer with the error and Retry', async () => {
    const brake = page.getByTestId('pedal-brake');
    const path = await brake.getByTestId('chart-safe').getAttribute('d');
    await page.route('**/brake/solve', (route) => route.abort());
    await brake.getByTestId('option-ptd').locator('input').click();
    await brake.getByTestId('solve-error').filter({ hasText: "Can't reach VKT's server" }).waitFor(TIMEOUT);
    assert.equal(await brake.getByTestId('chart-safe').getAttribute('d'), path);
    await page.unroute('**/brake/solve');
    await brake.getByTestId('solve-error').getByRole('button', { name: 'Retry' }).click();
    await brake.getByTestId('solve-error').waitFor({ state: 'detached', ...TIMEOUT });
    await brake.getByTestId('chart-badge').filter({ hasText: 'No pad gap stage' }).waitFor(TIMEOUT);
    assert.deepEqual(harness.pageErrors, []);
  });
});
