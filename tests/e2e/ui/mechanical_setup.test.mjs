// The Mechanical Setup page in Chromium against the real core with the simulated pedal and
// tools/maker-server's mechanism model: the three views, a brake slider changing the chart and the figures,
// the stored session, a server that stops answering, My setups with their file, and setups shared as codes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startMakerServer } from '../support/maker_server.mjs';
import { startHarness, startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
// The commands that change what the pedal keeps.
const PEDAL_WRITES = [
  'write_calibration', 'set_active_calibration', 'write_curve', 'set_active_preset', 'write_preset_name',
  'write_input_response', 'write_brake_zero', 'write_brake_linearization', 'flash_firmware', 'restore_profiles_from_backup',
];
const stillFor = async (page, condition, what) => {
  for (let i = 0; i < 300 && !condition(); i++) await page.waitForTimeout(50);
  assert.ok(condition(), what);
};

async function openMechanicalSetup(page) {
  await page.getByRole('link', { name: 'Mechanical Setup' }).click();
  await page.getByRole('heading', { name: 'Mechanical Setup' }).waitFor(TIMEOUT);
}

describe('Mechanical Setup with the maker server', () => {
  let server;
  let harness;
  let page;
  const solves = [];
  let writesBefore;

  before(async () => {
    // Over https, so that the core offers share codes.
    server = await startMakerServer({ tls: true });
    harness = await startOnDashboard({ env: server.env, trustServerCertificate: true });
    page = harness.page;
    page.on('request', (request) => {
      const solve = /\/(\w+)\/solve$/.exec(request.url());
      if (solve && request.method() === 'POST') solves.push({ pedal: solve[1], ...JSON.parse(request.postData()) });
    });
    await openMechanicalSetup(page);
    writesBefore = Object.fromEntries(PEDAL_WRITES.map((cmd) => [cmd, harness.commandCount(cmd)]));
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

  test('saves a setup in a slot and loads it again; an empty slot says so', async () => {
    const brake = page.getByTestId('pedal-brake');
    const slot1 = brake.getByTestId('setup-slot-1');
    await slot1.getByRole('textbox').fill('Track day');
    await slot1.getByRole('textbox').blur();
    await brake.getByTestId('setup-save-1').click();
    await brake.getByTestId('setup-save-1').filter({ hasText: 'Saved' }).waitFor();
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('vktBetaBrakePreset1')));
    assert.equal(saved.name, 'Track day');
    assert.deepEqual([saved.settings.springs, saved.settings.BJ, saved.settings.ptd], ['SS', 39.5, false]);
    await brake.getByTestId('setup-save-1').filter({ hasText: 'Save' }).waitFor();

    await brake.getByTestId('option-springs').getByRole('button', { name: 'Red + Red' }).click();
    await brake.getByTestId('tune-softer').click();
    await brake.getByTestId('value-BJ').filter({ hasText: '42.0 mm' }).waitFor(TIMEOUT);
    await brake.getByTestId('setup-load-1').click();
    await brake.getByTestId('value-BJ').filter({ hasText: '39.5 mm' }).waitFor(TIMEOUT);
    await brake.getByTestId('option-springs').getByRole('button', { name: 'Blue + Blue', pressed: true }).waitFor();
    await brake.getByTestId('travel-text').filter({ hasText: /^0\.0°/ }).waitFor();
    await brake.getByTestId('setup-load-3').click();
    await brake.getByTestId('setup-load-3').filter({ hasText: 'Empty' }).waitFor();
  });

  test('exports the three slots to a file and imports them back; a file of another pedal is refused', async () => {
    const brake = page.getByTestId('pedal-brake');
    const saved = [];
    harness.override('save_file', (_, args) => (saved.push(args), { ok: `/tmp/${args.suggestedName}` }), { instead: true });
    await brake.getByTestId('setups-export').click();
    for (let i = 0; i < 50 && saved.length === 0; i++) await page.waitForTimeout(100);
    harness.clearOverride('save_file');
    assert.equal(saved.length, 1);
    assert.equal(saved[0].suggestedName, 'vktBetaBrakePresets.json');
    const file = JSON.parse(saved[0].contents);
    assert.deepEqual([file.format, file.version, file.slots.length, file.slots[0].name, file.slots[1]], ['VKT Brake Configurator Presets', 1, 3, 'Track day', null]);

    // Into the clutch: another pedal's file changes nothing.
    await page.getByTestId('tab-clutch').click();
    const clutch = page.getByTestId('pedal-clutch');
    await clutch.getByTestId('setups-file').setInputFiles({ name: 'vktBetaBrakePresets.json', mimeType: 'application/json', buffer: Buffer.from(saved[0].contents) });
    await clutch.getByTestId('setups-file-note').filter({ hasText: 'Invalid file' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('vktBetaClutchPreset1')), null);

    // Back into the brake, after the slots changed: the file's slots replace them.
    await page.getByTestId('tab-brake').click();
    await brake.getByTestId('setup-save-2').click();
    await page.evaluate(() => localStorage.removeItem('vktBetaBrakePreset1'));
    await brake.getByTestId('setups-file').setInputFiles({ name: 'vktBetaBrakePresets.json', mimeType: 'application/json', buffer: Buffer.from(saved[0].contents) });
    await brake.getByTestId('setups-file-note').filter({ hasText: 'Imported' }).waitFor();
    assert.equal(await brake.getByTestId('setup-slot-1').getByRole('textbox').inputValue(), 'Track day');
    assert.deepEqual(await page.evaluate(() => [JSON.parse(localStorage.getItem('vktBetaBrakePreset1')).name, localStorage.getItem('vktBetaBrakePreset2')]), ['Track day', null]);
  });

  test('shares the brake setup as a code and opens it from the clutch tab in the brake tab', async () => {
    const brake = page.getByTestId('pedal-brake');
    // The share takes the name of the slot loaded last.
    await brake.getByTestId('setup-load-1').click();
    await brake.getByTestId('setup-share').click();
    const sharing = page.getByTestId('share-dialog');
    await sharing.getByRole('heading', { name: 'Share this brake setup' }).waitFor();
    assert.equal(await sharing.getByTestId('share-name').inputValue(), 'Track day');
    await sharing.getByTestId('share-submit').click();
    await sharing.getByTestId('share-code').waitFor(TIMEOUT);
    const code = (await sharing.getByTestId('share-code').textContent()).replace(/\s/g, '');
    assert.match(code, /^S-/);
    await sharing.getByRole('button', { name: 'Done' }).click();

    // Change the brake, then open the code where it does not belong.
    await brake.getByTestId('tune-softer').click();
    await brake.getByTestId('value-BJ').filter({ hasText: '42.0 mm' }).waitFor(TIMEOUT);
    await page.getByTestId('tab-clutch').click();
    await page.getByTestId('pedal-clutch').getByTestId('setup-open-code').click();
    await page.getByTestId('open-code-field').fill(code);
    await page.getByTestId('open-code-submit').click();
    const opened = page.getByTestId('opened-setup-dialog');
    await opened.getByText('This code is a brake setup.').waitFor(TIMEOUT);
    assert.equal(await opened.getByTestId('opened-setup-name').textContent(), 'Track day');
    await opened.getByText(/^Brake setup, shared /).waitFor();
    await opened.getByTestId('opened-setup-hand-over').click();

    // The brake tab takes it over and loads it.
    await page.getByTestId('tab-brake').and(page.locator('[aria-selected=true]')).waitFor();
    const handed = page.getByTestId('opened-setup-dialog');
    await handed.getByText('Loading puts the settings on this page only: your saved setups and your pedal stay as they are.').waitFor();
    await handed.getByTestId('opened-setup-load').click();
    await brake.getByTestId('value-BJ').filter({ hasText: '39.5 mm' }).waitFor(TIMEOUT);
    assert.deepEqual(harness.pageErrors, []);
  });

  test('turns foot force mode on for the built brake and reads the table back from the pedal', async () => {
    const brake = page.getByTestId('pedal-brake');
    const written = [];
    harness.override('write_brake_linearization', (real, args) => {
      written.push(args.linearization);
      return real;
    });
    // The setup on the page is not the VKT standard this computer assumes: the warning lists what differs.
    const warning = brake.getByTestId('not-built');
    await warning.getByText('Not how your brake is built (VKT standard assumed)').waitFor(TIMEOUT);
    assert.match(await warning.getByTestId('changed-rows').textContent(), /Main springs: Red \+ Blue → Blue \+ Blue/);
    await brake.getByTestId('foot-force-mode-section').getByText('Foot force mode needs your brake\'s zero point too: Measure zero point, above.').waitFor();

    // The zero point, with the simulated foot off the brake.
    await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
    await brake.getByTestId('measure-zero').click();
    const dialog = page.getByTestId('brake-zero-dialog');
    await dialog.getByTestId('filtered-brake-raw').filter({ hasText: '8,400,000' }).waitFor(TIMEOUT);
    for (let attempt = 1; attempt <= 3; attempt++) {
      await dialog.getByTestId('set-zero-point').click();
      const saved = dialog.getByText('Zero Point Saved');
      await saved.or(dialog.getByTestId('brake-zero-problem')).waitFor(TIMEOUT);
      if (await saved.count()) break;
    }
    await dialog.getByRole('button', { name: 'Finish' }).click();

    // Back to the standard build: the table can be written for it.
    await warning.getByTestId('back-to-built').click();
    await warning.waitFor({ state: 'detached', ...TIMEOUT });
    const mode = brake.getByTestId('foot-force-mode-section');
    await mode.getByTestId('foot-force-mode-state').filter({ hasText: 'When off, the brake follows the sensor.' }).waitFor(TIMEOUT);
    await mode.getByTestId('foot-force-on').click();
    await mode.getByTestId('foot-force-mode-note').filter({ hasText: 'Saved on your pedal. It works right away, for every profile, on any computer.' }).waitFor(TIMEOUT);
    await mode.getByTestId('foot-force-mode-state').filter({ hasText: 'On for this setup: between 0 % and 100 % your brake follows your foot force one-to-one.' }).waitFor(TIMEOUT);

    const correction = await page.evaluate(() => JSON.parse(sessionStorage.getItem('vktBetaSession.brakeCorrection.v3')).table);
    const table = (await harness.core.call('read_brake_linearization')).ok;
    assert.equal(written.length, 1);
    assert.deepEqual(table, written[0]);
    assert.deepEqual([table.enabled, table.footCenti.length], [true, 65]);
    const source = await page.evaluate((id) => JSON.parse(localStorage.getItem('vktBrakeLinearizationSources'))[id], table.tableId.toString(16));
    assert.equal(source.config.springs, 'HS');
    assert.equal(table.tableId, parseInt(correction.tableId, 16));

    await mode.getByTestId('foot-force-off').click();
    await mode.getByTestId('foot-force-mode-note').filter({ hasText: 'Foot force mode is off. The brake follows the sensor in a straight line again.' }).waitFor(TIMEOUT);
    assert.deepEqual((await harness.core.call('read_brake_linearization')).ok, { ...written[0], enabled: false });
    harness.clearOverride('write_brake_linearization');
  });

  test('measures the spring preload with the foot off the brake, and uses it', async () => {
    const brake = page.getByTestId('pedal-brake');
    const zero = (await harness.core.call('read_brake_zero')).ok;
    const preload = Number.parseFloat(await brake.getByTestId('value-preload').textContent());
    const restKg = await page.evaluate(() => JSON.parse(sessionStorage.getItem('vktBetaSession.brakeCorrection.v3')).table.rest.loadCellKgf);
    // The page's reads already under way still carry the reading from before; a measurement started on them
    // would see the foot move. Like a foot settling, the new reading is given a few reads to arrive.
    const holdBrake = async (sensorKg) => {
      await harness.core.call('simulated_pedal_set_inputs', { channels: [null, { raw: Math.round(zero + sensorKg * 10523) }, null], noise: 0 });
      await page.waitForTimeout(300);
    };

    // The springs press a quarter harder than this setup's preload would make them.
    await holdBrake(restKg * 1.25);
    await brake.getByTestId('measure-preload').click();
    const dialog = page.getByTestId('preload-dialog');
    await dialog.getByText("Fully release the brake pedal. Don't touch it.").waitFor();
    await dialog.getByTestId('preload-measure').click();
    await dialog.getByTestId('preload-measured').filter({ hasText: `${(preload * 1.25).toFixed(1)} N` }).waitFor(TIMEOUT);
    await dialog.getByText(`The sensor reads ${(restKg * 1.25).toFixed(2)} kg at rest.`).waitFor();
    assert.equal(await dialog.getByTestId('preload-check').count(), 0);

    // Measured again after the springs were wound far past what the collar can set: it can't be used.
    await holdBrake(restKg * 6);
    await dialog.getByTestId('preload-measure-again').click();
    await dialog.getByTestId('preload-check').filter({ hasText: 'That is more than the 300 N the preload can be set to.' }).waitFor(TIMEOUT);
    assert.equal(await dialog.getByTestId('preload-use').isDisabled(), true);

    // A reading clearly below the zero point.
    await holdBrake(-1);
    await dialog.getByTestId('preload-measure-again').click();
    await dialog
      .getByTestId('preload-problem')
      .filter({ hasText: 'The sensor reads less than its zero point. Measure the zero point again, with the spring assembly removed.' })
      .waitFor(TIMEOUT);

    await holdBrake(restKg * 1.25);
    await dialog.getByTestId('preload-measure').click();
    await dialog.getByTestId('preload-use').click();
    await dialog.waitFor({ state: 'detached' });
    const expected = Math.round(preload * 12.5) / 10;
    await brake.getByTestId('value-preload').filter({ hasText: `${Math.round(expected)} N` }).waitFor(TIMEOUT);
    await page.waitForFunction((value) => JSON.parse(localStorage.getItem('vktBetaSession.brake')).config.preload === value, expected, TIMEOUT);
    await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
  });

  test('proposes the spacer stack that firms up nearest the wanted force, fits it and removes it', async () => {
    const brake = page.getByTestId('pedal-brake');
    const spacers = brake.getByTestId('spacers');
    await spacers.getByTestId('spacer-state').filter({ hasText: 'None fitted.' }).waitFor(TIMEOUT);
    const { maxFoot } = (await page.evaluate(() => JSON.parse(localStorage.getItem('vktBetaSession.brake')))).config;
    assert.equal(await spacers.getByTestId('spacer-firm-at').inputValue(), String(maxFoot * 0.8));

    await spacers.getByText(/^All \d+ stacks$/).click();
    const stacks = await spacers.getByTestId('spacer-stacks').locator('li span').allTextContents();
    assert.ok(stacks.length >= 2, JSON.stringify(stacks));
    const listed = stacks.map((text) => {
      const [, pieces, kgf] = /^(.+) mm · (\d+\.\d) kgf$/.exec(text);
      return { pieces, kgf: Number(kgf) };
    });
    // Ask for the force of one stack in the middle of the list: that stack is proposed.
    const wanted = listed[Math.floor(listed.length / 2)];
    await spacers.getByTestId('spacer-firm-at').fill(String(wanted.kgf));
    await spacers.getByTestId('spacer-proposal').filter({ hasText: `→ ${wanted.pieces} mm: firm at ${wanted.kgf.toFixed(1)} kgf` }).waitFor();
    await spacers.getByTestId('spacer-fit').click();
    const length = wanted.pieces.split(' + ').reduce((sum, mm) => sum + Number(mm), 0);
    const share = wanted.kgf > maxFoot ? 'above full brake' : `${Math.round((wanted.kgf / maxFoot) * 100)} % of full brake`;
    await spacers
      .getByTestId('spacer-state')
      .filter({ hasText: new RegExp(`^${wanted.pieces.replace(/\+/g, '\\+')} mm fitted: firm at \\d+\\.\\d kgf \\(${share}\\)$`) })
      .waitFor(TIMEOUT);
    await page.waitForFunction((value) => JSON.parse(localStorage.getItem('vktBetaSession.brake')).config.spacerMm === value, length, TIMEOUT);
    // The chart's badge says where the stack makes the brake firm.
    await brake.getByTestId('chart-badge').filter({ hasText: /firm at ~\d+\.\d°/ }).waitFor(TIMEOUT);

    // "Remove" shows at once; the stored session follows the server's answer.
    await spacers.getByTestId('spacer-remove').click();
    await spacers.getByTestId('spacer-state').filter({ hasText: 'None fitted.' }).waitFor(TIMEOUT);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.brake')).config.spacerMm === 0, null, TIMEOUT);
  });

  test('the live preview follows the simulated throttle; the travel slider waits meanwhile', async () => {
    await page.getByTestId('tab-throttle').click();
    const throttle = page.getByTestId('pedal-throttle');
    const endStop = Number.parseFloat(await throttle.getByTestId('value-endStop').textContent());
    const hold = (travel) => harness.core.call('simulated_pedal_set_inputs', { channels: [null, null, { travel }], noise: 0 });
    const shownTravel = async () => Number.parseFloat(await throttle.getByTestId('travel-text').textContent());

    await hold(0);
    await throttle.getByTestId('live-preview-switch').click();
    assert.equal(await page.evaluate(() => localStorage.getItem('vktBetaLivePreview')), '1');
    await throttle
      .getByTestId('live-note')
      .filter({ hasText: `Following your pedal: its input before the response curve, 0 to 100 %, moves it from 0° to the travel end-stop (${endStop}°).` })
      .waitFor();
    assert.equal(await throttle.getByTestId('travel-slider').isDisabled(), true);
    await throttle.getByTestId('travel-text').filter({ hasText: /^0\.0°/ }).waitFor(TIMEOUT);

    // Pressed all the way, the pedal stands at its end-stop; half way, half way there.
    await hold(1);
    await throttle.getByTestId('travel-text').filter({ hasText: new RegExp(`^${endStop.toFixed(1).replace('.', '\\.')}°`) }).waitFor(TIMEOUT);
    await hold(0.5);
    await page.waitForFunction(
      (end) => {
        const text = document.querySelector('[data-testid=pedal-throttle] [data-testid=travel-text]')?.textContent ?? '';
        const deg = Number.parseFloat(text);
        return deg > end * 0.3 && deg < end * 0.7;
      },
      endStop,
      TIMEOUT,
    );
    const metric = await throttle.getByTestId('metric-travel').locator('dd').first().textContent();
    assert.ok(metric.startsWith(`${(await shownTravel()).toFixed(1)}°`), metric);

    // The brake's view follows the foot force: pressed with 40 kgf of foot force, it stands where the sweep
    // needs 40 kgf.
    await page.getByTestId('tab-brake').click();
    const brake = page.getByTestId('pedal-brake');
    await brake
      .getByTestId('live-note')
      .filter({ hasText: 'Following your pedal: the foot force on it (from the brake sensor) moves it to the travel where this setup needs that force.' })
      .waitFor(TIMEOUT);
    assert.equal(await brake.getByTestId('travel-slider').isDisabled(), true);
    const table = await page.evaluate(() => JSON.parse(sessionStorage.getItem('vktBetaSession.brakeCorrection.v3')).table);
    const i = table.footKgf.findIndex((kgf, k) => kgf <= 40 && table.footKgf[k + 1] > 40);
    const sensorKg = table.loadCellKgf.start + (i + (40 - table.footKgf[i]) / (table.footKgf[i + 1] - table.footKgf[i])) * table.loadCellKgf.step;
    const zero = (await harness.core.call('read_brake_zero')).ok;
    await harness.core.call('simulated_pedal_set_inputs', { channels: [null, { raw: Math.round(zero + sensorKg * 10523) }, null], noise: 0 });
    await brake.getByTestId('metric-foot').locator('dd').first().filter({ hasText: /^(39\.[89]|40\.[01]) kgf$/ }).waitFor(TIMEOUT);
    assert.ok(Number.parseFloat(await brake.getByTestId('travel-text').textContent()) > 0);
    await harness.core.call('simulated_pedal_set_inputs', { channels: [null, { travel: 0 }, null], noise: 0 });

    await page.getByTestId('tab-throttle').click();
    await throttle.getByTestId('live-preview-switch').click();
    assert.equal(await throttle.getByTestId('travel-slider').isDisabled(), false);
    await hold(0);
    assert.deepEqual(harness.pageErrors, []);
  });

  test('the active output meter shows the shown pedal\'s axis', async () => {
    await page.getByTestId('tab-throttle').click();
    const meter = page.getByTestId('beta-active-output');
    await meter.getByText('Active output · Throttle').waitFor(TIMEOUT);
    const hold = (travel) => harness.core.call('simulated_pedal_set_inputs', { channels: [null, null, { travel }], noise: 0 });
    await hold(1);
    await meter.getByTestId('beta-active-output-percent').filter({ hasText: /^(99\.\d\d|100\.00)%$/ }).waitFor(TIMEOUT);
    await hold(0);
    await meter.getByTestId('beta-active-output-percent').filter({ hasText: /^0\.\d\d%$/ }).waitFor(TIMEOUT);
    await page.getByTestId('tab-clutch').click();
    await meter.getByText('Active output · Clutch').waitFor();
  });

  test('the reference stays as a faint line; in millimetres it lines up by the foot radius', async () => {
    await page.getByTestId('tab-brake').click();
    const brake = page.getByTestId('pedal-brake');
    const chart = brake.getByTestId('force-chart');
    await brake.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    const setReference = brake.getByTestId('set-reference');
    await setReference.click();
    await setReference.filter({ hasText: 'Reference set' }).waitFor();
    await setReference.filter({ hasText: 'Set as reference' }).waitFor({ timeout: 3000 });
    const kept = await page.evaluate(() => [localStorage.getItem('vktBetaSession.brake.reference'), Number(localStorage.getItem('vktBetaSession.brake.referenceRadius'))]);
    const radius = JSON.parse(await page.evaluate(() => localStorage.getItem('vktBetaSession.brake'))).config.faceHeight;
    assert.deepEqual(kept, [await chart.getByTestId('chart-reference').getAttribute('d'), radius]);
    assert.match(kept[0], /^M/);

    // In millimetres at the foot: the axis says so, and a longer arm stretches the reference to line up.
    await brake.getByRole('switch', { name: 'Travel in mm' }).click();
    await chart.getByText('Pedal travel (mm)').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('vktBetaTravelInMm')), '1');
    assert.match(await brake.getByTestId('travel-slider').getAttribute('aria-valuetext'), /^\d+\.\d mm$/);
    assert.equal(await chart.getByTestId('chart-reference').getAttribute('transform'), null);
    await brake.locator('#mech-faceHeight').focus();
    for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowRight');
    await page.waitForFunction((r) => JSON.parse(localStorage.getItem('vktBetaSession.brake')).config.faceHeight === r + 20, radius, TIMEOUT);
    await brake.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    assert.match(await chart.getByTestId('chart-reference').getAttribute('transform'), new RegExp(`scale\\(${String(radius / (radius + 20)).replace('.', '\\.')} 1\\)`));
    await brake.getByRole('switch', { name: 'Travel in mm' }).click();
    await chart.getByText('Pedal travel (°)').waitFor();
    assert.equal(await chart.getByTestId('chart-reference').getAttribute('transform'), null);
    assert.match(await brake.getByTestId('travel-slider').getAttribute('aria-valuetext'), /^\d+\.\d°$/);
  });

  test('a starting point and the defaults load a whole configuration from rest', async () => {
    await page.getByTestId('tab-clutch').click();
    const clutch = page.getByTestId('pedal-clutch');
    await clutch.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    const storedClutch = () => page.evaluate(() => JSON.parse(localStorage.getItem('vktBetaSession.clutch')));
    const defaults = (await storedClutch()).config;
    await clutch.getByTestId('travel-slider').fill('6');
    await clutch.getByTestId('travel-text').filter({ hasText: /^6\.0°/ }).waitFor();

    await clutch.getByTestId('starting-points').selectOption({ label: 'Race car' });
    await clutch.getByTestId('travel-text').filter({ hasText: /^0\.0°/ }).waitFor();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.clutch')).config.profile === 'race', null, TIMEOUT);
    const race = await storedClutch();
    // The starting point's own values, the defaults for the rest.
    assert.deepEqual(race, { config: { ...defaults, profile: 'race', preload: 60, adj: 14, endStop: 18 }, travel: 0 });

    await clutch.getByTestId('reset-defaults').click();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.clutch')).config.profile === 'road', null, TIMEOUT);
    assert.deepEqual(await storedClutch(), { config: defaults, travel: 0 });
  });

  test("the clutch's bite actions go on from the phase of the last answer; its base can be seen through; the wide view is kept per pedal", async () => {
    const clutch = page.getByTestId('pedal-clutch');
    const answers = [];
    const onResponse = async (response) => {
      if (/\/clutch\/solve$/.test(response.url())) answers.push(await response.json());
    };
    page.on('response', onResponse);
    const before = solves.length;
    await clutch.getByTestId('tune-biteUp').click();
    await stillFor(page, () => answers.length === 1, 'the answer to Bite point up');
    await clutch.getByTestId('tune-biteDown').click();
    await stillFor(page, () => answers.length === 2, 'the answer to Bite point down');
    page.off('response', onResponse);
    const phase = answers[0].editResult.nextPhase;
    assert.equal(typeof phase, 'string');
    assert.deepEqual(
      solves.slice(before).map((body) => body.edit),
      [{ type: 'tune', action: 'biteUp' }, { type: 'tune', action: 'biteDown', phase }],
    );

    const base = clutch.locator('[data-part-art=base]');
    assert.equal(await base.getAttribute('opacity'), '1');
    await clutch.getByTestId('see-through').click();
    assert.equal(await base.getAttribute('opacity'), '0.3');
    assert.equal(await page.evaluate(() => localStorage.getItem('vktBetaClutchSeeThroughBase')), '1');
    await clutch.getByTestId('see-through').click();
    assert.equal(await base.getAttribute('opacity'), '1');

    await clutch.getByTestId('wide-view').click();
    await clutch.getByTestId('wide-view').filter({ hasText: 'Narrower view' }).waitFor();
    assert.deepEqual(
      await page.evaluate(() => [localStorage.getItem('vktBetaClutchWideMechanism'), localStorage.getItem('vktBetaBrakeWideMechanism')]),
      ['1', null],
    );
    assert.equal(await page.getByTestId('pedal-brake').getByTestId('wide-view').textContent(), 'Wider view');
    await clutch.getByTestId('wide-view').click();
    await clutch.getByTestId('wide-view').filter({ hasText: 'Wider view' }).waitFor();
  });

  test('a code of curves is refused here, and a setup made with an older model says so', async () => {
    await page.getByTestId('tab-brake').click();
    const linear = Array.from({ length: 17 }, (_, i) => Math.round((i * 65535) / 16));
    const sharedAt = '2026-03-01T10:00:00Z';
    let opened = { code: 'S-ABCD-EFGH', kind: 'profile', name: 'Rain', sharedAt, content: { curves: { brake: linear } } };
    harness.override('share_open', () => ({ ok: opened }), { instead: true });
    await page.getByTestId('pedal-brake').getByTestId('setup-open-code').click();
    await page.getByRole('heading', { name: 'Open a shared setup' }).waitFor();
    await page.getByTestId('open-code-field').fill('S-ABCD-EFGH');
    await page.getByTestId('open-code-submit').click();
    await page.getByText('This code holds curves, not a Mechanical Setup: open it with Import on the dashboard.').waitFor(TIMEOUT);

    opened = { code: 'S-ABCD-EFGH', kind: 'mechanical-setup', pedal: 'brake', name: 'From last year', sharedAt, content: { BJ: 50 }, modelVersion: 'an-older-model' };
    await page.getByTestId('open-code-submit').click();
    const dialog = page.getByTestId('opened-setup-dialog');
    await dialog.getByText('Made with an older model: some settings may have changed.').waitFor(TIMEOUT);
    await dialog.getByText('Brake setup, shared ').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    harness.clearOverride('share_open');
  });

  test("a brake that can't be built says why on the drawing, the chart and the travel's status", async () => {
    await page.getByTestId('tab-brake').click();
    const brake = page.getByTestId('pedal-brake');
    // The longest tie-rod on the shortest leverage leaves no room for the springs.
    for (const [field, value] of [['rod', '115'], ['BJ', '30']]) {
      await brake.locator(`#mech-${field}`).fill(value);
      await brake.locator(`#mech-${field}`).blur();
    }
    const drawing = brake.getByTestId('mechanism-invalid');
    await drawing.waitFor(TIMEOUT);
    await brake.getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    const reason = await drawing.textContent();
    assert.match(reason, /: (lengthen|shorten|change) /);
    assert.deepEqual([await brake.getByTestId('chart-invalid').textContent(), await brake.getByTestId('status-travel').textContent()], [reason, reason]);
    assert.deepEqual(await brake.getByTestId('mechanism').locator('[data-part]').evaluateAll((nodes) => nodes.map((node) => node.dataset.part)), ['base', 'endStop']);
    await brake.getByTestId('reset-defaults').click();
    await drawing.waitFor({ state: 'detached', ...TIMEOUT });
    await brake.getByTestId('status-travel').filter({ hasText: 'Valid geometry' }).waitFor(TIMEOUT);
  });

  test('nothing reached the pedal but the zero point and the foot force table', () => {
    const written = PEDAL_WRITES.filter((cmd) => harness.commandCount(cmd) > writesBefore[cmd]);
    assert.deepEqual(written, ['write_brake_zero', 'write_brake_linearization']);
    assert.equal(harness.commandCount('write_brake_linearization') - writesBefore.write_brake_linearization, 2);
  });

  test('without a correction of its own the page charts and follows the one an earlier version kept', async () => {
    const table = await page.evaluate(() => JSON.parse(sessionStorage.getItem('vktBetaSession.brakeCorrection.v3')).table);
    await page.evaluate((correction) => {
      const range = { zeroFootKgf: 7, fullFootKgf: 160 };
      localStorage.setItem('vktBetaBrakeCorrection', JSON.stringify({ correction, range, taredAtRest: false, savedAt: '2025-06-01T08:00:00Z' }));
      sessionStorage.removeItem('vktBetaSession.brakeCorrection.v3');
    }, table);
    await page.route('**/brake/correction', (route) => route.abort());
    try {
      await harness.toDashboard();
      await openMechanicalSetup(page);
      await page.getByTestId('tab-brake').click();
      const brake = page.getByTestId('pedal-brake');
      await brake.getByText(/^Can't convert for this setup: Can't reach VKT's server/).waitFor(TIMEOUT);
      // The kept range's 100 % point, beyond the chart.
      await brake.getByTestId('brake-calibration-charts').getByText('100 % is above 150 kgf').waitFor();
      await brake.getByTestId('live-preview-switch').click();
      await brake
        .getByTestId('live-note')
        .filter({ hasText: 'Following your pedal: the foot force on it (from the brake sensor) moves it to the travel where this setup needs that force.' })
        .waitFor(TIMEOUT);
      await brake.getByTestId('live-preview-switch').click();
      assert.deepEqual(harness.pageErrors, []);
    } finally {
      await page.unroute('**/brake/correction');
    }
  });
});

// The brake's sensor force (kg) at a foot force under a correction: the inverse of its table.
function sensorForce(table, footKgf) {
  const { footKgf: foot, loadCellKgf } = table;
  const last = foot.length - 1;
  if (footKgf <= foot[0]) return loadCellKgf.start;
  if (footKgf >= foot[last]) return loadCellKgf.start + last * loadCellKgf.step;
  let i = 0;
  while (foot[i + 1] <= footKgf) i++;
  return loadCellKgf.start + (i + (footKgf - foot[i]) / (foot[i + 1] - foot[i])) * loadCellKgf.step;
}

describe('the brake tab ties the foot force range to the loaded profile', () => {
  let server;
  let harness;
  let page;
  const brake = () => page.getByTestId('pedal-brake');
  const stored = (key, area = 'localStorage') => page.evaluate(([k, a]) => JSON.parse(window[a].getItem(k)), [key, area]);
  const pageCorrection = async () => (await stored('vktBetaSession.brakeCorrection.v3', 'sessionStorage')).table;
  const brakeSettled = async () => {
    await brake().getByTestId('solving').waitFor({ state: 'detached', ...TIMEOUT });
    await brake().getByText('Calculating for this setup…').waitFor({ state: 'detached', ...TIMEOUT });
  };

  before(async () => {
    server = await startMakerServer();
    harness = await startOnDashboard({ env: server.env });
    page = harness.page;
    await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
    await openMechanicalSetup(page);
    await page.getByTestId('tab-brake').click();
    await brake().getByTestId('chart-safe').waitFor(TIMEOUT);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('the range slider moves its top in whole kgf and its start in tenths, and Auto min brings the start back', async () => {
    const range = brake().getByTestId('foot-force-range');
    await range.getByTestId('range-text').filter({ hasText: /^\d+\.\d – \d+ kgf$/ }).waitFor(TIMEOUT);
    // The curve below the start is drawn as the dead zone.
    await brake().getByTestId('chart-dead-zone').first().waitFor();
    assert.equal(await brake().getByTestId('slider-maxFoot').count(), 0);

    await range.getByTestId('range-top').focus();
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.brake'))?.config.maxFoot === 121, null, TIMEOUT);
    assert.equal(await range.getByTestId('range-top').getAttribute('aria-valuenow'), '121');

    const autoStart = Number(await range.getByTestId('range-start').getAttribute('aria-valuenow'));
    await range.getByTestId('range-start').focus();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    // Two key presses low on the logarithmic scale still move two tenths.
    const setting = await page.evaluate(() => sessionStorage.getItem('vktBetaSession.brakeStart'));
    assert.equal(Number(setting), Math.round((autoStart - 0.2) * 10) / 10);
    await range.getByTestId('auto-min').click();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('vktBetaSession.brakeStart')), 'auto');
    assert.match(await range.getByTestId('auto-min').getAttribute('title'), /^Where the pad gap closes: \d+\.\d kgf$/);
    await range.getByTestId('range-top').focus();
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.brake'))?.config.maxFoot === 120, null, TIMEOUT);
  });

  test('the calibration charts follow the pressed brake', async () => {
    const charts = brake().getByTestId('brake-calibration-charts');
    await charts.getByTestId('calibration-curve').waitFor(TIMEOUT);
    const pressing = charts.getByTestId('pressing-now');
    await pressing.filter({ hasText: /^Pressing now: \d+\.\d kgf foot force → brake at 0 %$/ }).waitFor(TIMEOUT);
    await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0.5 }, { travel: 0 }], noise: 0 });
    await pressing.filter({ hasText: /→ brake at [1-9]\d* %$/ }).waitFor(TIMEOUT);
    await harness.core.call('simulated_pedal_set_inputs', { channels: [{ travel: 0 }, { travel: 0 }, { travel: 0 }], noise: 0 });
    await pressing.filter({ hasText: /→ brake at 0 %$/ }).waitFor(TIMEOUT);
  });

  test('Just trying silences the warning until the build changes; Send and Copy wait meanwhile', async () => {
    const warning = brake().getByTestId('not-built');
    await brake().getByTestId('option-springs').getByRole('button', { name: 'Red + Red' }).click();
    await warning.getByText('Not how your brake is built (VKT standard assumed)').waitFor(TIMEOUT);
    await warning.getByRole('button', { name: 'Just trying' }).click();
    const trying = brake().getByText('Trying settings: Send, Copy and Foot force mode wait until they match how your brake is built.');
    await trying.waitFor();
    assert.equal(await warning.count(), 0);
    assert.deepEqual(
      [await brake().getByTestId('send-to-profile').isDisabled(), await brake().getByTestId('copy-from-profile').isDisabled()],
      [true, true],
    );
    // The top of the range is how the brake is used, not how it is built.
    const top = brake().getByTestId('foot-force-range').getByTestId('range-top');
    const maxFoot = (kgf) => page.waitForFunction((n) => JSON.parse(localStorage.getItem('vktBetaSession.brake'))?.config.maxFoot === n, kgf, TIMEOUT);
    await top.focus();
    await page.keyboard.press('ArrowRight');
    await maxFoot(121);
    await brakeSettled();
    assert.equal(await warning.count(), 0);
    await page.keyboard.press('ArrowLeft');
    await maxFoot(120);
    // Other springs are another build.
    await brake().getByTestId('option-springs').getByRole('button', { name: 'Blue + Blue' }).click();
    await warning.getByText('Not how your brake is built (VKT standard assumed)').waitFor(TIMEOUT);
    assert.equal(await trying.count(), 0);
  });

  test('recording a build when none was known says so and leaves the profile as it is', async () => {
    const before = await harness.core.call('read_calibration', { slot: (await harness.core.call('read_active_calibration')).ok });
    await brake().getByTestId('option-springs').getByRole('button', { name: 'Blue + Blue' }).click();
    const warning = brake().getByTestId('not-built');
    await warning.getByText('Not how your brake is built (VKT standard assumed)').waitFor(TIMEOUT);
    await brakeSettled();
    const trying = brake().getByTestId('profile-range-trying');
    await trying.filter({ hasText: /^With the settings above: \d+\.\d → \d+\.\d kgf$/ }).waitFor();
    const foreseen = (await trying.textContent()).replace('With the settings above: ', '');
    await warning.getByTestId('record-build').click();
    await brake()
      .getByTestId('brake-build-note')
      .filter({
        hasText:
          "Recorded how your brake is built. This computer didn't know how it was built before, so your profiles keep their points: check them here, or set them with Send under Your brake now.",
      })
      .waitFor(TIMEOUT);
    await warning.waitFor({ state: 'detached' });
    // The same points, now read through the recorded build as foreseen, and nothing to apply.
    await brake().getByTestId('profile-range').filter({ hasText: foreseen }).waitFor();
    assert.equal(await brake().getByTestId('profile-range').textContent(), foreseen);
    assert.equal(await trying.count(), 0);
    assert.equal(await stored('vktBrakeProfileSetupsByPedal'), null);
    assert.equal(await page.getByText('Unapplied Changes').count(), 0);
    const after = await harness.core.call('read_calibration', { slot: (await harness.core.call('read_active_calibration')).ok });
    assert.deepEqual(after, before);
    assert.equal(Object.values(await stored('vktBrakeSetupByPedal'))[0].config.springs, 'SS');
  });

  test('Send puts the range into the edited profile as sensor points, applied on the dashboard', async () => {
    const send = brake().getByTestId('send-to-profile');
    assert.equal(await send.isDisabled(), true);
    // Send needs the zero point: measured with the simulated foot off the brake.
    await brake().getByTestId('profile-measure-zero').click();
    const dialog = page.getByTestId('brake-zero-dialog');
    await dialog.getByTestId('filtered-brake-raw').filter({ hasText: '8,400,000' }).waitFor(TIMEOUT);
    for (let attempt = 1; attempt <= 3; attempt++) {
      await dialog.getByTestId('set-zero-point').click();
      const saved = dialog.getByText('Zero Point Saved');
      await saved.or(dialog.getByTestId('brake-zero-problem')).waitFor(TIMEOUT);
      if (await saved.count()) break;
    }
    await dialog.getByRole('button', { name: 'Finish' }).click();
    const zero = (await harness.core.call('read_brake_zero')).ok;

    // A start of our own, two tenths above the automatic one.
    const range = brake().getByTestId('foot-force-range');
    await range.getByTestId('range-start').focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const start = Number(await page.evaluate(() => sessionStorage.getItem('vktBetaSession.brakeStart')));
    await brakeSettled();
    await send.click();
    await brake().getByTestId('profile-range').filter({ hasText: 'not applied yet' }).waitFor();

    const correction = await pageCorrection();
    const full = Math.min(120, correction.reach.footMaxKgf);
    const offset = Math.round(zero + sensorForce(correction, start) * 10523);
    const scale = Math.round(zero + sensorForce(correction, full) * 10523) - offset;
    // The profile's range reads back as the range sent.
    assert.match(await brake().getByTestId('profile-range').textContent(), new RegExp(`^${start.toFixed(1)} → ${full.toFixed(1)} kgf`));

    await brake().getByRole('link', { name: 'Apply on Calibration & Curves' }).click();
    await page.getByTestId('apply').click();
    await page.getByText('Unapplied Changes').waitFor({ state: 'detached', ...TIMEOUT });
    const slot = (await harness.core.call('read_active_calibration')).ok;
    const kept = (await harness.core.call('read_calibration', { slot })).ok;
    assert.deepEqual([kept.ch2_offset, kept.ch2_scale], [offset, scale]);
    const remembered = Object.values(await stored('vktBrakeSetupByPedal'))[0];
    assert.equal(remembered.correction.tableId, correction.tableId);
    await openMechanicalSetup(page);
  });

  test('Copy takes a profile beyond 199 kgf as 199 and says so', async () => {
    // This pedal's recorded build, with a table that needs 230 kgf at the profile's 100 % point.
    const setups = await stored('vktBrakeSetupByPedal');
    const [pedalId, setup] = Object.entries(setups)[0];
    const slot = (await harness.core.call('read_active_calibration')).ok;
    const points = (await harness.core.call('read_calibration', { slot })).ok;
    const zero = (await harness.core.call('read_brake_zero')).ok;
    const table = setup.correction;
    const sensorKg = (points.ch2_offset + points.ch2_scale - zero) / 10523;
    const position = (sensorKg - table.loadCellKgf.start) / table.loadCellKgf.step;
    const i = Math.floor(position);
    const footAtFull = table.footKgf[i] + (table.footKgf[i + 1] - table.footKgf[i]) * (position - i);
    const stretch = 230 / footAtFull;
    setups[pedalId] = { ...setup, correction: { ...table, footKgf: table.footKgf.map((kgf) => kgf * stretch) } };
    await page.evaluate((value) => localStorage.setItem('vktBrakeSetupByPedal', JSON.stringify(value)), setups);
    await harness.toDashboard();
    await openMechanicalSetup(page);
    await page.getByTestId('tab-brake').click();
    await brakeSettled();

    await brake().getByTestId('copy-from-profile').click();
    await brake()
      .getByTestId('brake-profile-note')
      .filter({ hasText: /^Profile \d reaches 100 % at 230 kgf, outside Foot force range's 5-199 kgf: set to 199\.$/ })
      .waitFor(TIMEOUT);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.brake'))?.config.maxFoot === 199, null, TIMEOUT);
    const start = Number(await page.evaluate(() => sessionStorage.getItem('vktBetaSession.brakeStart')));
    const position0 = ((points.ch2_offset - zero) / 10523 - table.loadCellKgf.start) / table.loadCellKgf.step;
    const j = Math.max(0, Math.floor(position0));
    const footAtStart = position0 <= 0 ? table.footKgf[0] : table.footKgf[j] + (table.footKgf[j + 1] - table.footKgf[j]) * (position0 - j);
    assert.equal(start, Math.round(footAtStart * stretch * 100) / 100);
  });

  test('a new build converts the loaded profile; another old profile keeps its feel on request; Stop reminding me forgets the rest', async () => {
    await brake().getByTestId('option-springs').getByRole('button', { name: 'Red + Red' }).click();
    const warning = brake().getByTestId('not-built');
    await warning.getByText('Not how your brake is built', { exact: true }).waitFor(TIMEOUT);
    await brakeSettled();
    await warning.getByTestId('record-build').click();
    // The profile needs 230 kgf at 100 %: beyond what the new build reaches, so that point is held at its reach.
    await brake()
      .getByTestId('brake-build-note')
      .filter({ hasText: 'One of its points is outside what this setup can reach, so it moved to the nearest it can: check it below.' })
      .waitFor(TIMEOUT);
    const reach = (await pageCorrection()).reach.footMaxKgf;
    const range = brake().getByTestId('profile-range');
    assert.match(await range.textContent(), new RegExp(`→ ${reach.toFixed(1)} kgf · not applied yet · Apply on Calibration & Curves$`));

    const pedalId = Object.keys(await stored('vktBrakeSetupByPedal'))[0];
    const slot = String((await harness.core.call('read_active_calibration')).ok);
    const entry = (await stored('vktBrakeProfileSetupsByPedal'))[pedalId];
    assert.equal(entry.previous.config.springs, 'SS');
    assert.deepEqual([entry.profiles[slot].update.setup.config.springs, entry.profiles[slot].setup.config.springs], ['HH', 'SS']);
    const others = Object.keys(entry.profiles).filter((key) => key !== slot).length;
    assert.ok(others > 1);
    await brake()
      .getByTestId('others-old')
      .filter({ hasText: `${others} other profiles are set for the old setup.` })
      .waitFor();

    // Applied: the profile belongs to the new build.
    const applyOnDashboard = async () => {
      await brake().getByRole('link', { name: 'Apply on Calibration & Curves' }).click();
      await page.getByTestId('apply').click();
      await page.getByText('Unapplied Changes').waitFor({ state: 'detached', ...TIMEOUT });
    };
    await applyOnDashboard();
    await openMechanicalSetup(page);
    await page.waitForFunction(
      ([id, key]) => JSON.parse(localStorage.getItem('vktBrakeProfileSetupsByPedal'))[id].profiles[key] === undefined,
      [pedalId, slot],
      TIMEOUT,
    );

    // Another profile, still made for the old build, keeps its feel on request.
    const other = slot === '2' ? '3' : '2';
    await page.getByRole('link', { name: 'Calibration & Curves' }).click();
    await page.getByTestId('profiles-toggle').click();
    await page.getByTestId(`load-${other}`).click();
    await page.getByTestId('editing-profile').filter({ hasText: `Editing P${other}:` }).waitFor(TIMEOUT);
    await openMechanicalSetup(page);
    await page.getByTestId('tab-brake').click();
    const old = brake().getByTestId('profile-old');
    await old.filter({ hasText: `Profile ${other} was set up for how your brake was built before.` }).waitFor(TIMEOUT);
    await brake().getByTestId('others-old').filter({ hasText: `${others - 1} other profiles are set for the old setup.` }).waitFor();
    const otherBefore = (await harness.core.call('read_calibration', { slot: Number(other) })).ok;
    await old.getByTestId('keep-feel').click();
    await range.filter({ hasText: 'not applied yet' }).waitFor();
    await old.waitFor({ state: 'detached' });
    const converted = (await stored('vktBrakeProfileSetupsByPedal'))[pedalId].profiles[other].update;
    assert.deepEqual(converted.before, { offset: otherBefore.ch2_offset, scale: otherBefore.ch2_scale });
    assert.notDeepEqual(converted.after, converted.before);
    assert.equal(converted.setup.config.springs, 'HH');

    // Only the loaded profile is remembered after Stop reminding me; once applied, nothing is left.
    await brake().getByTestId('stop-reminding').click();
    await brake().getByTestId('others-old').waitFor({ state: 'detached' });
    assert.deepEqual(Object.keys((await stored('vktBrakeProfileSetupsByPedal'))[pedalId].profiles), [other]);
    await applyOnDashboard();
    const kept = (await harness.core.call('read_calibration', { slot: Number(other) })).ok;
    assert.deepEqual({ offset: kept.ch2_offset, scale: kept.ch2_scale }, converted.after);
    await openMechanicalSetup(page);
    await page.getByTestId('tab-brake').click();
    await page.waitForFunction(() => localStorage.getItem('vktBrakeProfileSetupsByPedal') === null, null, TIMEOUT);
    assert.doesNotMatch(await range.textContent(), /not applied yet/);
    assert.deepEqual(harness.pageErrors, []);
  });

  test('dragging the handles to the ends sets 199 kgf and a start of 1 kgf, with the notes for that top', async () => {
    const range = brake().getByTestId('foot-force-range');
    const drag = async (handle, toX) => {
      const box = await range.getByTestId(handle).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(toX, box.y + box.height / 2, { steps: 8 });
      await page.mouse.up();
    };
    await range.scrollIntoViewIfNeeded();
    const track = await range.getByTestId('range-top').locator('..').boundingBox();
    await drag('range-top', track.x + track.width + 40);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('vktBetaSession.brake'))?.config.maxFoot === 199, null, TIMEOUT);
    await drag('range-start', track.x - 40);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('vktBetaSession.brakeStart')), '1');
    await brakeSettled();

    const reach = (await pageCorrection()).reach.footMaxKgf;
    const full = Math.min(199, reach);
    await range.getByTestId('range-text').filter({ hasText: new RegExp(`– ${Math.round(full)} kgf$`) }).waitFor(TIMEOUT);
    const notes = await range.getByTestId('range-notes').textContent();
    assert.equal(notes.includes(`This setup tops out at ${Math.round(reach)} kgf, so 100 % is there.`), reach < 199);
    assert.equal(notes.includes('100 % is above the 150 kgf the pedal is rated for.'), full > 150);
  });
});

describe('the page before and without the configurator server, with no pedal', () => {
  let server;
  let harness;
  let page;
  let release;

  before(async () => {
    server = await startMakerServer();
    harness = await startHarness({ env: server.env });
    page = harness.page;
    // A build with the server inside the program: its failures read differently, and the page says so.
    harness.override('server_info', (real) => ({ ok: { ...real.ok, kind: 'embedded' } }));
    // No pedal on USB.
    harness.override('scan_for_devices', () => ({ ok: [] }), { instead: true });
    harness.override('connect_device', () => ({ error: 'No pedal' }), { instead: true });
    const held = new Promise((resolve) => (release = resolve));
    await page.route('**/meta', async (route) => {
      await held;
      await route.abort();
    });
    await page.addInitScript(() => localStorage.setItem('vkt_skip_wizard', 'true'));
    await harness.open('/');
    await page.getByTestId('connect').waitFor(TIMEOUT);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('says it is loading, then why the server is away with Retry, and shows the built-in server once it answers', async () => {
    // Straight to the page's address, as a link from elsewhere would go: the sidebar has none while the server is away.
    await page.evaluate(() => {
      history.pushState({}, '', '/dashboard/beta');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByTestId('beta-loading').filter({ hasText: 'Loading configurator…' }).waitFor(TIMEOUT);
    assert.equal(await page.getByRole('link', { name: 'Mechanical Setup' }).count(), 0);
    release();
    const away = page.getByTestId('beta-unavailable');
    await away.filter({ hasText: "The app's built-in VKT server isn't answering. If this stays, restart the app." }).waitFor(TIMEOUT);
    assert.equal(await page.getByRole('tab').count(), 0);

    await page.unroute('**/meta');
    await away.getByRole('button', { name: 'Retry' }).click();
    await page.getByText('Standalone build · built-in server').waitFor(TIMEOUT);
    await page.getByTestId('pedal-throttle').getByTestId('chart-safe').waitFor(TIMEOUT);
    await page.getByRole('link', { name: 'Mechanical Setup' }).waitFor();
    assert.equal(await away.count(), 0);
    assert.deepEqual(harness.pageErrors, []);
  });

  test('without a pedal the brake says to connect it where the pedal is needed, and the setup still moves', async () => {
    await page.getByTestId('tab-brake').click();
    const brake = page.getByTestId('pedal-brake');
    await brake.getByTestId('chart-safe').waitFor(TIMEOUT);
    assert.equal(await page.getByTestId('beta-active-output').count(), 0);
    const now = brake.getByTestId('your-brake-now');
    assert.equal(await now.getByRole('heading').textContent(), 'Your brake now');
    await now.getByTestId('profile-connect').filter({ hasText: 'Connect your pedal to put this range into its loaded profile, or take the range from it.' }).waitFor();
    assert.equal(await now.getByTestId('send-to-profile').count(), 0);
    await brake.getByTestId('foot-force-mode-state').filter({ hasText: 'Connect your pedal to use foot force mode.' }).waitFor();
    assert.equal(await brake.getByTestId('measure-preload').isDisabled(), true);
    assert.equal(await brake.getByTestId('live-preview-switch').isDisabled(), true);
    assert.equal(await brake.getByTestId('live-preview').getAttribute('title'), 'Connect your pedal to use the live preview');
    await brake.getByTestId('travel-slider').fill('10');
    await brake.getByTestId('travel-text').filter({ hasText: /^10\.0°/ }).waitFor();
    assert.deepEqual(harness.pageErrors, []);
  });
});
