// The System page's "Pedal Response" and "Reading Reference" cards in Chromium against the real core with the
// simulated pedal (firmware 1.2.0, Balanced, reading reference measured).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };

describe('pedal response and reading reference', () => {
  let harness;
  let page;
  let referenceAnswer = null;
  let referenceReads = 0;

  before(async () => {
    harness = await startHarness();
    page = harness.page;
    harness.override('read_reading_reference', (real) => {
      referenceReads += 1;
      return referenceAnswer ?? real;
    });
    await harness.open('/');
    await page.evaluate(() => localStorage.setItem('vkt_skip_wizard', 'true'));
    await page.getByTestId('connect').click();
    await page.waitForURL('**/dashboard', TIMEOUT);
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
  });
  after(async () => harness?.stop());

  test('runs on bench values: warns, and asks the pedal again every 5 s until it measured', async () => {
    referenceAnswer = { ok: { state: 3, offsets: [0, 0, 0] } };
    await page.getByRole('link', { name: 'System & Diagnostics' }).click();
    const card = page.getByTestId('reading-reference');
    await card.getByText('Keeps your calibration valid for every pedal response').waitFor(TIMEOUT);
    await card.getByText("The pedal couldn't measure its reading reference when it started", { exact: false }).waitFor();
    const before = referenceReads;
    referenceAnswer = null;
    // The next question, within 5 s, finds it measured: the card goes, and nobody asks again.
    await card.waitFor({ state: 'detached', timeout: 8000 });
    assert.equal(referenceReads, before + 1);
    await page.waitForTimeout(5500);
    assert.equal(referenceReads, before + 1);
  });

  test('shows the state and offsets with Advanced Debug', async () => {
    await page.getByTestId('advanced-debug').click();
    await page
      .getByTestId('reading-reference-debug')
      .filter({ hasText: 'State 2 (measured), offsets Clutch -1843 / Brake 2671 / Throttle -412' })
      .waitFor(TIMEOUT);
    await page.getByTestId('advanced-debug').click();
  });

  test('marks the pedal\'s preset and switches to another, read back from the pedal', async () => {
    const card = page.getByTestId('pedal-response');
    await card.getByText('How your pedals turn pressure into the signal your game gets', { exact: false }).waitFor();
    await card.getByRole('radio', { name: /Balanced/, checked: true }).waitFor(TIMEOUT);
    await card.getByText('~720 updates/s · ~4 ms delay').waitFor();
    await card.getByRole('radio', { name: /Smooth/ }).click();
    await card.getByTestId('response-outcome').filter({ hasText: 'Your pedals now use Smooth.' }).waitFor(TIMEOUT);
    await card.getByRole('radio', { name: /Smooth/, checked: true }).waitFor();
    assert.deepEqual((await harness.core.call('read_input_response')).ok, { preset: 2, filterOrder: 3, filterFs: 13, average: [4, 4, 4] });
    assert.ok(harness.logLines().some((line) => line.includes('[Response] Setting Smooth')));
  });

  test('says so when the pedal keeps its response', async () => {
    harness.override('write_input_response', () => ({ ok: 'Input response saved' }), { instead: true });
    try {
      const card = page.getByTestId('pedal-response');
      await card.getByRole('radio', { name: /Fast/ }).click();
      await card.getByTestId('response-outcome').filter({ hasText: "The pedal response wasn't changed: the pedal kept Smooth" }).waitFor(TIMEOUT);
      await card.getByRole('radio', { name: /Smooth/, checked: true }).waitFor();
    } finally {
      harness.clearOverride('write_input_response');
    }
  });

  test('describes a custom response', async () => {
    harness.override('read_input_response', () => ({ ok: { preset: 255, filterOrder: 3, filterFs: 20, average: [2, 4, 8] } }), { instead: true });
    try {
      // The card reads the response again when the page is opened again.
      await page.getByRole('link', { name: 'Calibration & Curves' }).click();
      await page.getByRole('link', { name: 'System & Diagnostics' }).click();
      await page
        .getByTestId('pedal-response')
        .getByText('Your pedals use a custom response: sinc3 FS 20, average 2 / 4 / 8 (clutch / brake / throttle).')
        .waitFor(TIMEOUT);
    } finally {
      harness.clearOverride('read_input_response');
    }
  });
});
