#!/usr/bin/env node
// Drags the brake's "Bell-crank leverage" slider on the Mechanical Setup page back and forth for 5 s (a move
// every 16 ms) in Chromium against the headless core and the local maker server, then prints the solves sent
// (single frames and full sweeps), the frames in which the drawing changed, and the lag from the last move to
// the full answer drawn. Never fails on a figure.
// Run: VKT_BINARY=build/vkt-configurator node tools/bench/mechanism_drag_bench.mjs [--seconds 5]
import { startMakerServer } from '../../tests/e2e/support/maker_server.mjs';
import { startOnDashboard } from '../../tests/e2e/ui/harness.mjs';

const seconds = Number(process.argv[process.argv.indexOf('--seconds') + 1]) || 5;
const TIMEOUT = { timeout: 15000 };
const server = await startMakerServer();
const harness = await startOnDashboard({ env: { VKT_SERVER_URL: server.baseUrl } });
try {
  const { page } = harness;
  const sent = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/brake/solve') && request.method() === 'POST') {
      sent.push({ single: JSON.parse(request.postData()).frames === 'single', at: Date.now() });
    }
  });
  await page.getByRole('link', { name: 'Mechanical Setup' }).click();
  await page.getByTestId('tab-brake').click();
  const brake = page.getByTestId('pedal-brake');
  await brake.getByTestId('chart-safe').waitFor(TIMEOUT);
  await brake.getByTestId('travel-slider').fill('10');
  await brake.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });

  // Counts the display frames in which the drawing changed, and when it last changed.
  await page.evaluate(() => {
    const drawing = document.querySelector('[data-testid=pedal-brake] [data-testid=mechanism]');
    const state = { changed: false, frames: 0, displayFrames: 0, lastChange: 0 };
    new MutationObserver(() => {
      state.changed = true;
    }).observe(drawing, { subtree: true, attributes: true, childList: true });
    const tick = (now) => {
      state.displayFrames += 1;
      if (state.changed) {
        state.frames += 1;
        state.lastChange = now;
        state.changed = false;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.__dragBench = state;
  });

  const before = sent.length;
  const start = await page.evaluate(() => ({ frames: window.__dragBench.frames, displayFrames: window.__dragBench.displayFrames }));
  // The drag runs in the page, one move per display frame as a hand on a mouse makes them: the harness's own
  // round trips would otherwise set the pace.
  const { moves, lastMove } = await page.evaluate((ms) => new Promise((resolve) => {
    const slider = document.querySelector('[data-testid=pedal-brake] #mech-BJ');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const min = Number(slider.min);
    const max = Number(slider.max);
    const began = performance.now();
    let count = 0;
    const move = (now) => {
      const phase = ((now - began) % 2000) / 1000;
      const share = phase <= 1 ? phase : 2 - phase;
      setValue.call(slider, String(min + (max - min) * share));
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      count += 1;
      if (now - began < ms) requestAnimationFrame(move);
      else {
        const at = performance.now();
        slider.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
        resolve({ moves: count, lastMove: at });
      }
    };
    requestAnimationFrame(move);
  }), seconds * 1000);
  const lastMoveWall = Date.now();
  // The full answer for the last value: the last full request sent after the last move, answered and drawn.
  await page.waitForFunction(() => !document.querySelector('[data-testid=pedal-brake] [data-testid=solving]'), null, TIMEOUT);
  await page.waitForTimeout(500);
  const end = await page.evaluate(() => ({ ...window.__dragBench }));
  const during = sent.slice(before);
  const singles = during.filter((request) => request.single).length;
  const fulls = during.length - singles;
  const fullAfter = during.filter((request) => !request.single && request.at >= lastMoveWall).length;
  console.log(`drag of ${seconds} s, ${moves} moves`);
  console.log(`solves sent: ${during.length} (${singles} single frames, ${fulls} full sweeps, ${fullAfter} after the last move)`);
  console.log(`frames drawn: ${end.frames - start.frames} of ${end.displayFrames - start.displayFrames} display frames`);
  console.log(`lag from the last move to the full answer drawn: ${Math.round(end.lastChange - lastMove)} ms`);
} finally {
  await harness.stop();
  await server.stop();
}
