// Calibration in Chromium against the real core: the channel cards' "Set Min", the calibration wizard from
// welcome to "Calibration Complete", and the simulated pedal panel. The simulated foot
// (simulated_pedal_set_inputs) holds the simulated pedals where each case needs them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
// The simulated pedal's sensors at rest and over their full travel (pedal/simulated_inputs.h).
const REST = [1_200_000, 8_400_000, 1_150_000];
const FULL = [6_000_000, 2_000_000, 6_100_000];
const travelReading = (channel, share) => Math.round(REST[channel] + share * FULL[channel]);
// The simulated pedal holds no brake zero of its own, so the interface uses its default one.
const BRAKE_ZERO = 8_793_125;

describe('calibration with the simulated foot', () => {
  let harness;
  let page;
  const foot = async (channels, noise = 0) => {
    const answer = await harness.core.call('simulated_pedal_set_inputs', { channels, noise });
    assert.ok(answer.ok, JSON.stringify(answer));
    // A poll already on its way may still carry the old readings; the page's next ones carry the new.
    await page.waitForTimeout(200);
  };
  // "Set Min" on a card, until it has measured. A loaded machine can slow the page's live values below ten a
  // second; that measurement says so ("too few readings") and is taken again.
  async function setMin(key) {
    const button = page.getByTestId(`set-min-${key}`);
    const problem = page.getByTestId(`calibration-problem-${key}`);
    for (let attempt = 1; ; attempt++) {
      await button.click();
      await button.filter({ hasText: 'Measuring...' }).waitFor();
      await button.filter({ hasText: 'Set Min' }).waitFor(TIMEOUT);
      const text = (await problem.count()) ? await problem.textContent() : null;
      if (attempt === 3 || !text?.startsWith('The pedal sent too few readings')) return text;
    }
  }
  // A measuring step of the wizard, until it moves on to `next` (taken again after "too few readings", as above).
  async function measureStep(button, next) {
    for (let attempt = 1; attempt <= 3; attempt++) {
      await press(button);
      const title = stepTitle().filter({ hasText: next });
      const problem = wizard().getByTestId('wizard-problem');
      await title.or(problem).waitFor(TIMEOUT);
      if (await title.count()) return;
      const text = await problem.textContent();
      if (!text.includes('The pedal sent too few readings')) assert.fail(`${button}: ${text}`);
    }
    assert.fail(`${button} never measured enough readings`);
  }
  const feetOff = () => foot([{ travel: 0 }, { travel: 0 }, { travel: 0 }]);
  const wizard = () => page.getByTestId('calibration-wizard');
  const stepTitle = () => wizard().getByTestId('wizard-step-title');
  const press = (name) => wizard().getByRole('button', { name, exact: true }).click();
  // Holds a pedal pressed until the wizard has seen it, then releases it.
  async function pressAndRelease(channel, share, seen) {
    const held = [null, null, null];
    held[channel] = { travel: share };
    await foot(held);
    await seen();
    held[channel] = { travel: 0 };
    await foot(held);
  }

  before(async () => {
    harness = await startHarness();
    page = harness.page;
    await harness.open('/');
    // A headless browser's page never has the focus: the refresh rate "Full" keeps the live values coming at
    // the display rate, as they do in a focused window, so that a second of measuring has its readings.
    await page.evaluate(() => localStorage.setItem('vktBackgroundRefreshHz', '0'));
    await page.getByTestId('connect').click();
    await page.waitForURL('**/dashboard', TIMEOUT);
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
  });
  after(async () => harness?.stop());

  test('opens the wizard by itself for a new owner, and the sidebar button opens it again', async () => {
    await wizard().waitFor(TIMEOUT);
    assert.match(await wizard().textContent(), /Welcome to Vektorik! Let's calibrate your pedals to ensure maximum precision\./);
    await press('Close Wizard');
    await wizard().waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Calibration Wizard' }).click();
    await wizard().waitFor();
    assert.match(page.url(), /\/dashboard\?wizard=true$/);
    await press('Close Wizard');
    await wizard().waitFor({ state: 'detached' });
    assert.match(page.url(), /\/dashboard$/);
  });

  test('"Set Min" takes a still reading and refuses a moving one', async () => {
    await foot([{ raw: 5_000_000 }, null, null]);
    assert.equal(await setMin('ch1'), null);
    // 5,000,000 counts is -12000 display units.
    assert.equal(await page.getByTestId('start-ch1-value').textContent(), '-12000');

    // A foot that moves 12,000 counts while measuring: 1.14 kg against the 1.00 kg allowed; nothing changes.
    await foot([{ raw: 9_500_000 }, null, null], 6000);
    assert.equal(
      await setMin('ch1'),
      'The reading moved by 1.14 kg while measuring (at most 1.00 kg is allowed). Keep the pedal still and try again.',
    );
    assert.equal(await page.getByTestId('start-ch1-value').textContent(), '-12000');

    // The brake's start is three deviations above the average: with a still foot, the reading itself.
    await foot([null, { raw: 8_610_460 }, null]);
    assert.equal(await setMin('ch2'), null);
    assert.equal(await page.getByTestId('start-ch2-field').inputValue(), ((8_610_460 - BRAKE_ZERO) / 10523).toFixed(1));
    await page.getByTestId('revert').click();
    await page.getByText('Unapplied Changes').waitFor({ state: 'detached', ...TIMEOUT });
  });

  test('walks the whole wizard with a held and released foot and saves what it measured', async () => {
    await feetOff();
    await page.getByRole('button', { name: 'Calibration Wizard' }).click();
    for (const key of ['ch1', 'ch2', 'ch3']) await wizard().getByTestId(`detect-${key}`).filter({ hasText: 'DETECTED' }).waitFor();
    await press('Start Calibration');
    assert.equal(await stepTitle().textContent(), 'Release All Pedals');
    await measureStep('Set Base Minimums', 'Remove Brake Slack');

    await foot([null, { travel: 0.05 }, null]);
    await measureStep('Set Brake Deadzone', 'Throttle Limit');
    await foot([null, { travel: 0 }, null]);

    const travel = wizard().getByTestId('wizard-travel');
    await pressAndRelease(2, 1, () => travel.filter({ hasText: /^100%$/ }).waitFor(TIMEOUT));
    await travel.filter({ hasText: /^0%$/ }).waitFor(TIMEOUT);
    await press('Confirm Throttle');

    assert.equal(await stepTitle().textContent(), 'Brake Force Limit');
    const peak = wizard().getByTestId('wizard-peak-force');
    const pressedKg = ((travelReading(1, 0.8) - BRAKE_ZERO) / 10523).toFixed(1);
    await pressAndRelease(1, 0.8, () => peak.filter({ hasText: `${pressedKg} KG` }).waitFor(TIMEOUT));
    await wizard().getByTestId('wizard-live-force').filter({ hasText: '0.0 KG' }).waitFor(TIMEOUT);
    await press('Confirm Brake Force');

    assert.equal(await stepTitle().textContent(), 'Clutch Limit');
    await pressAndRelease(0, 1, () => travel.filter({ hasText: /^100%$/ }).waitFor(TIMEOUT));
    await press('Confirm Clutch');

    assert.equal(await stepTitle().textContent(), 'Save Profile');
    await wizard().getByTestId('wizard-slot-3').click();
    assert.equal(await wizard().getByTestId('wizard-profile-name').inputValue(), 'Profile 3');
    await wizard().getByTestId('wizard-profile-name').fill('Rally');
    await press('Save Configuration');
    await wizard().getByTestId('wizard-complete').waitFor(TIMEOUT);
    assert.match(await wizard().textContent(), /Calibration CompleteYour pedals are ready\. You can fine-tune these values at any time from the dashboard\./);

    // What the pedal kept is what the wizard measured: deadzones of 2.5 % on clutch and throttle.
    const kept = (await harness.core.call('read_calibration', { slot: 3 })).ok;
    assert.deepEqual(
      [kept.ch1_offset, kept.ch1_scale, kept.ch2_offset, kept.ch2_scale, kept.ch3_offset, kept.ch3_scale],
      [1_350_000, 5_700_000, 8_500_000, 1_500_000, 1_302_500, 5_795_000],
    );
    assert.equal((await harness.core.call('read_preset_name', { slotId: 3 })).ok, 'Rally');
    assert.equal(await page.evaluate(() => localStorage.getItem('vkt_skip_wizard')), 'true');

    await press('Enter Dashboard');
    await wizard().waitFor({ state: 'detached' });
    // The dashboard now edits what was written.
    assert.match(await page.getByTestId('active-profile').textContent(), /^PROFILE ACTIVE: P3 \(RALLY\)$/);
    assert.equal(await page.getByTestId('start-ch3-value').textContent(), String(Math.round((1_302_500 - 8_000_000) / 250)));
  });

  test('"Skip Clutch" keeps the stored clutch; a failed save keeps the wizard open on "Not Saved"', async () => {
    const before = (await harness.core.call('read_calibration', { slot: 5 })).ok;
    await feetOff();
    await page.getByRole('button', { name: 'Calibration Wizard' }).click();
    await press('Start Calibration');
    await measureStep('Set Base Minimums', 'Remove Brake Slack');
    await measureStep('Set Brake Deadzone', 'Throttle Limit');
    // Pedals left at rest: each peak stays at its head start of 200,000 counts above the reading.
    await press('Confirm Throttle');
    await press('Confirm Brake Force');
    await press('Skip Clutch');
    await wizard().getByTestId('wizard-slot-5').click();

    // The pedal stops answering as the save begins (the harness answers for it; the core never sees a write).
    harness.override('read_calibration', () => ({ error: 'HID read error: Broken pipe' }));
    await press('Save Configuration');
    const reason = wizard().getByTestId('wizard-not-saved-reason');
    await reason.waitFor(TIMEOUT);
    harness.clearOverride('read_calibration');
    assert.equal(await reason.textContent(), "The save didn't finish (HID read error: Broken pipe). Check the USB connection and try again.");
    assert.match(await wizard().textContent(), /Not Saved.*Close discards what the wizard measured\./);
    assert.deepEqual((await harness.core.call('read_calibration', { slot: 5 })).ok, before);

    await press('Try Again');
    await wizard().getByTestId('wizard-complete').waitFor(TIMEOUT);
    const kept = (await harness.core.call('read_calibration', { slot: 5 })).ok;
    assert.deepEqual([kept.ch1_offset, kept.ch1_scale], [before.ch1_offset, before.ch1_scale]);
    assert.deepEqual([kept.ch2_offset, kept.ch2_scale, kept.ch3_offset, kept.ch3_scale], [REST[1], 200_000, REST[2] + 5000, 190_000]);
    await press('Enter Dashboard');
  });

  test('the simulated pedal panel holds a pedal where its slider says', async () => {
    const panel = page.getByTestId('simulated-pedal-panel');
    await panel.getByTestId('simulated-pedal-toggle').click();
    await panel.getByTestId('simulated-travel-ch3').fill('50');
    await page.getByTestId('advanced-debug').click();
    await page.getByTestId('raw-ch3').filter({ hasText: `Raw: ${travelReading(2, 0.5).toLocaleString('en-US')}` }).waitFor(TIMEOUT);
    await panel.getByTestId('simulated-ch3').getByRole('button', { name: 'Sweep' }).click();
    await panel.getByTestId('simulated-ch3').filter({ hasText: 'sweeping' }).waitFor();
    assert.deepEqual(harness.pageErrors, []);
  });
});

describe('with a real pedal (no simulated foot)', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
    harness.override('simulated_pedal_set_inputs', () => ({ error: 'command simulated_pedal_set_inputs not found' }));
  });
  after(async () => harness?.stop());

  test('shows no simulated pedal panel', async () => {
    const { page } = harness;
    await harness.open('/');
    await page.getByTestId('connect').click();
    await page.getByTestId('connection-status').filter({ hasText: 'connected' }).waitFor(TIMEOUT);
    await page.getByTestId('apply-bar').waitFor();
    assert.equal(await page.getByTestId('simulated-pedal-panel').count(), 0);
  });
});
