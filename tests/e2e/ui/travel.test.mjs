// The Travel Analyzer in Chromium against the real core: a capture recorded while the simulated foot presses
// brake and throttle, saved as an overlay, renamed and hidden, and still there after the page is opened again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };

describe('travel analyzer', () => {
  let harness;
  let page;
  const foot = (brake, throttle) =>
    harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: brake }, { travel: throttle }], noise: 0 });
  const connect = async () => {
    await page.getByTestId('connect').click();
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
    await page.getByRole('link', { name: 'Travel Analyzer (Beta)' }).click();
  };
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('vkt_saved_plots')));

  before(async () => {
    harness = await startHarness();
    page = harness.page;
    await harness.open('/');
    await page.evaluate(() => {
      localStorage.setItem('vktBackgroundRefreshHz', '0');
      localStorage.setItem('vkt_skip_wizard', 'true');
    });
    await connect();
  });
  after(async () => harness?.stop());

  test('records the foot\'s path and saves it as an overlay', async () => {
    await foot(0, 0);
    const capture = page.getByTestId('mapping-capture');
    await capture.getByText('Live Telemetry Recording').waitFor(TIMEOUT);
    await capture.getByText('Brake Sensor Force (kg)').waitFor();
    await page.getByTestId('live-marker').filter({ hasText: 'ACC: 0%' }).waitFor(TIMEOUT);
    await page.getByTestId('capture').filter({ hasText: 'Start Capture' }).click();
    for (const share of [0.1, 0.3, 0.5, 0.7, 0.9]) {
      await foot(share, share);
      await page.getByTestId('live-marker').filter({ hasText: `ACC: ${Math.round(share * 100)}%` }).waitFor(TIMEOUT);
    }
    await page.getByTestId('capture').filter({ hasText: 'Stop Capture' }).click();
    const points = Number((await page.getByTestId('recorded-points').textContent()).split(' ')[0]);
    assert.ok(points >= 5, `${points} points`);
    // Standing still adds nothing once stopped.
    await foot(0, 0);
    await page.waitForTimeout(500);
    assert.equal(Number((await page.getByTestId('recorded-points').textContent()).split(' ')[0]), points);

    await page.getByTestId('save-plot').click();
    await page.getByTestId('recorded-points').filter({ hasText: '0 points recorded' }).waitFor();
    const slots = await stored();
    assert.equal(slots.length, 5);
    assert.deepEqual(slots.slice(1), [null, null, null, null]);
    assert.equal(slots[0].name, 'Plot 1');
    assert.equal(slots[0].color, '#3b82f6');
    assert.equal(slots[0].countsPerKg, 10523);
    assert.equal(slots[0].points.length, points);
    // The x values climb with the throttle, the forces with the brake.
    assert.ok(slots[0].points.at(-1).x > slots[0].points[0].x);
    assert.ok(slots[0].points.at(-1).yKg > slots[0].points[0].yKg);
    await page.getByTestId('overlay-1').waitFor();
  });

  test('renames, recolours and hides an overlay, and keeps it for the next visit', async () => {
    const slot = page.getByTestId('slot-1');
    await slot.getByLabel('Name of slot 1').fill('Soft springs');
    await slot.getByRole('radio', { name: '#ec4899' }).click();
    await slot.getByRole('button', { name: 'Hide' }).click();
    await page.getByTestId('overlay-1').waitFor({ state: 'detached' });
    assert.deepEqual((({ name, color, visible }) => ({ name, color, visible }))((await stored())[0]), {
      name: 'Soft springs',
      color: '#ec4899',
      visible: false,
    });

    await harness.open('/');
    await connect();
    await page.getByTestId('slot-1').getByLabel('Name of slot 1').and(page.locator('[value="Soft springs"]')).waitFor(TIMEOUT);
    await page.getByRole('button', { name: 'Show All' }).click();
    await page.getByTestId('overlay-1').waitFor();
    await page.getByRole('button', { name: 'Delete All' }).click();
    assert.deepEqual(await stored(), [null, null, null, null, null]);
  });
});
