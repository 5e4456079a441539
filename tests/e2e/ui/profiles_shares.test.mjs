// Profile files and share codes in Chromium against the real core and the local maker server over https:
// a profile goes out through a file and comes back into another slot, a curve goes to a second computer as a
// code, and the server's refusals reach the user in their words.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startMakerServer } from '../support/maker_server.mjs';
import { startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
const linear = Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));
const SHARE_CODE = /^S-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;

const loadedSlot = async (page) => Number((await page.getByTestId('editing-profile').textContent()).match(/^Editing P(\d+):/)[1]);
const unapplied = (page) => page.getByTestId('apply-bar').getByText('Unapplied Changes');

const start = (server) => startOnDashboard({ env: server.env });

async function load(page, slot) {
  await page.getByTestId('profiles-toggle').click();
  await page.getByTestId(`load-${slot}`).click();
  await page.getByTestId('editing-profile').filter({ hasText: `Editing P${slot}:` }).waitFor(TIMEOUT);
}

async function applyToPedal(page) {
  await page.getByTestId('apply').click();
  await page.getByTestId('apply').filter({ hasText: 'Applied Successfully' }).waitFor(TIMEOUT);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The message boxes the page asked the host for since `from`, once there is one.
async function messagesAfter(hostCalls, from) {
  for (let waited = 0; waited < 5000; waited += 50) {
    const shown = hostCalls.slice(from).filter((call) => call.host === 'message');
    if (shown.length > 0) return shown;
    await sleep(50);
  }
  return [];
}

// The check boxes of the export and import dialogs, by group and channel: "curve-brake", "calibration-clutch".
const box = (dialog, name) => dialog.getByTestId(name);
const ticked = async (dialog, name) => (await box(dialog, name).getAttribute('data-state')) === 'checked';

describe('profile files and share codes', () => {
  let server;
  let harness;
  before(async () => {
    server = await startMakerServer({ demo: true, tls: true });
    harness = await start(server);
  });
  after(async () => {
    await harness?.stop();
    await server?.stop();
  });

  test('a profile exported to a file imports into another slot, applies and reads back equal', async () => {
    const { page, core } = harness;
    const [from, to] = (await loadedSlot(page)) === 3 ? [4, 5] : [3, 4];
    const curves = { accelerator: linear.map((p) => Math.round(p * 0.8)), brake: linear.map((p, i) => (i === 8 ? 20000 : p)), clutch: linear };
    const config = { report_id: 0, ch1_offset: 1_000_111, ch2_offset: 2_000_222, ch3_offset: 3_000_333, ch1_scale: 4_000_000, ch2_scale: 5_000_000, ch3_scale: 6_000_000 };
    assert.ok((await core.call('write_curve', { slot: from, ...curves })).ok);
    assert.ok((await core.call('write_calibration', { slot: from, config })).ok);
    await load(page, from);

    // The desktop's save dialog, as the user confirms it.
    const saved = [];
    harness.override('save_file', (_, args) => (saved.push(args), { ok: `/tmp/${args.suggestedName}` }), { instead: true });
    await page.getByTestId('export').click();
    const exporting = page.getByTestId('export-dialog');
    assert.deepEqual(
      await Promise.all(['curve-clutch', 'curve-brake', 'curve-throttle', 'calibration-clutch'].map((name) => ticked(exporting, name))),
      [true, true, true, false],
    );
    for (const channel of ['clutch', 'brake', 'throttle']) await box(exporting, `calibration-${channel}`).click();
    await exporting.getByTestId('save-to-file').click();
    await exporting.waitFor({ state: 'detached' });
    harness.clearOverride('save_file');

    assert.equal(saved.length, 1);
    const [{ suggestedName, filterName, extensions, contents }] = saved;
    assert.deepEqual({ suggestedName, filterName, extensions }, { suggestedName: `PROFILE_${from}.vkt`, filterName: 'VKT Configuration File', extensions: ['vkt'] });
    assert.match(contents, /^\{\n {2}"metadata": \{\n {4}"fileVersion": 1,/);
    const file = JSON.parse(contents);
    const uid = (await core.call('read_device_uid')).ok.replace(/[^0-9a-f]/gi, '').toUpperCase();
    assert.deepEqual({ ...file.metadata, createdAt: undefined }, {
      fileVersion: 1, createdAt: undefined, generator: 'Vektorik Configurator', profileName: `Profile ${from}`, pedalUid: uid, firmware: '1.2.0',
    });
    assert.deepEqual(file.software.brake, { curve: curves.brake, calibration: { offset: 2_000_222, scale: 5_000_000 } });
    assert.ok(harness.logLines().includes(`[Save] Saved /tmp/PROFILE_${from}.vkt`));

    await load(page, to);
    await page.getByTestId('import-file').setInputFiles({ name: suggestedName, mimeType: 'application/octet-stream', buffer: Buffer.from(contents) });
    const importing = page.getByTestId('import-dialog');
    await importing.waitFor();
    assert.equal(await importing.getByTestId('import-note').textContent(), 'Measured on this pedal.');
    assert.equal(await ticked(importing, 'curve-brake'), true);
    assert.equal(await ticked(importing, 'calibration-brake'), false);
    for (const channel of ['clutch', 'brake', 'throttle']) await box(importing, `calibration-${channel}`).click();
    await importing.getByTestId('apply-imports').click();
    await importing.waitFor({ state: 'detached' });
    // In the edited profile only, until it is applied.
    await unapplied(page).waitFor();
    assert.notDeepEqual((await core.call('read_curve', { slot: to })).ok.brake, curves.brake);

    await applyToPedal(page);
    const read = (await core.call('read_curve', { slot: to })).ok;
    assert.deepEqual({ accelerator: read.accelerator, brake: read.brake, clutch: read.clutch }, curves);
    assert.deepEqual({ ...(await core.call('read_calibration', { slot: to })).ok, report_id: 0 }, config);
    assert.equal((await core.call('read_active_calibration')).ok, to);
  });

  test('a file the pedal would refuse is refused with its reason and changes nothing', async () => {
    const { page, hostCalls } = harness;
    const files = [
      { text: JSON.stringify({ type: 'vkt_profile', software: { brake: { curve: linear.slice(1) } } }), alert: "This profile can't be imported. Brake: the curve must have 17 points." },
      { text: '{"type": "vkt_profile", ', alert: 'Failed to read file. It might be corrupted.' },
      { text: JSON.stringify({ type: 'vkt_brake_setup' }), alert: 'Invalid profile format.' },
    ];
    for (const { text, alert } of files) {
      const before = hostCalls.length;
      // The same name each time: the picker is reset, so picking the same file again counts.
      await page.getByTestId('import-file').setInputFiles({ name: 'broken.vkt', mimeType: 'application/json', buffer: Buffer.from(text) });
      const shown = await messagesAfter(hostCalls, before);
      assert.deepEqual(shown.map((call) => [call.message, call.kind]), [[alert, 'error']]);
    }
    assert.equal(await page.getByTestId('import-dialog').count(), 0);
    assert.equal(await unapplied(page).count(), 0);
  });

  test('a curve shared as a code opens on a second computer, and not once it is deleted', async () => {
    const { page } = harness;
    const slot = await loadedSlot(page);
    await page.getByTestId('export').click();
    const exporting = page.getByTestId('export-dialog');
    await box(exporting, 'curve-clutch').click();
    await box(exporting, 'curve-throttle').click();
    await exporting.getByTestId('share-as-code').click();

    const sharing = page.getByTestId('share-dialog');
    await sharing.getByRole('heading', { name: 'Share curves as a code' }).waitFor();
    assert.equal(await sharing.getByTestId('share-name').inputValue(), `Profile ${slot}`);
    assert.ok((await sharing.textContent()).includes('Calibrations are not shared: they only fit your pedal.'));
    await sharing.getByTestId('share-name').fill('');
    await sharing.getByText('Give it a name.').waitFor();
    assert.equal(await sharing.getByTestId('share-submit').isDisabled(), true);
    await sharing.getByTestId('share-name').fill('Wet brake');
    await sharing.getByTestId('share-submit').click();
    const code = (await sharing.getByTestId('share-code').textContent()).trim();
    assert.match(code, SHARE_CODE);
    assert.match(await sharing.getByTestId('share-result').textContent(), /Kept until .+, and for 180 days after anyone last opens it\. Delete it under "My shared codes"\./);
    await sharing.getByRole('button', { name: 'Done' }).click();
    const shared = (await harness.core.call('read_curve', { slot })).ok.brake;

    // Another computer: its own program, browser and pedal.
    const friend = await start(server);
    try {
      const { page: theirs } = friend;
      await theirs.getByTestId('open-code').click();
      const opening = theirs.getByTestId('open-code-dialog');
      await opening.getByText('None yet.').waitFor();
      await opening.getByTestId('open-code-field').fill('S-ABCD-EFG1');
      await opening.getByTestId('open-code-submit').click();
      assert.equal(await opening.getByTestId('open-code-problem').textContent(), "That isn't a share code.");
      // Typed as people type it.
      await opening.getByTestId('open-code-field').fill(code.toLowerCase().replace(/-/g, ' '));
      await opening.getByTestId('open-code-submit').click();
      const importing = theirs.getByTestId('import-dialog');
      await importing.waitFor();
      assert.equal(await ticked(importing, 'curve-brake'), true);
      assert.equal(await box(importing, 'curve-clutch').isDisabled(), true);
      assert.equal(await box(importing, 'calibration-brake').isDisabled(), true);
      await importing.getByTestId('apply-imports').click();
      await applyToPedal(theirs);
      const theirSlot = await loadedSlot(theirs);
      assert.deepEqual((await friend.core.call('read_curve', { slot: theirSlot })).ok.brake, shared);

      // The owner deletes the code from "My shared codes".
      await page.getByTestId('open-code').click();
      const mine = page.getByTestId('open-code-dialog');
      const row = mine.getByTestId(`shared-code-${code}`);
      assert.match(await row.textContent(), /Wet brake Curves · /);
      await row.getByTestId('delete').click();
      await row.getByText(`Delete the code ${code} ("Wet brake")? Nobody can open it afterwards.`).waitFor();
      await row.getByTestId('delete-confirm').click();
      await row.waitFor({ state: 'detached', ...TIMEOUT });
      await mine.getByText('None yet.').waitFor();
      await mine.getByRole('button', { name: 'Cancel' }).click();

      await theirs.getByTestId('open-code').click();
      await opening.getByTestId('open-code-field').fill(code);
      await opening.getByTestId('open-code-submit').click();
      await opening.getByTestId('open-code-problem').filter({ hasText: "This code doesn't exist or has expired." }).waitFor(TIMEOUT);
      assert.equal(await opening.getByTestId('open-code-field').inputValue(), code);
    } finally {
      await friend.stop();
    }
  });

  test('a rate limit says how long to wait and keeps the name', async () => {
    const { page } = harness;
    const throttle = path.join(server.dataDir(), 'throttle.json');
    writeFileSync(throttle, JSON.stringify({ shares: { retryAfter: 300 } }));
    try {
      await page.getByTestId('export').click();
      await page.getByTestId('share-as-code').click();
      const sharing = page.getByTestId('share-dialog');
      await sharing.getByTestId('share-name').fill('Rate test');
      await sharing.getByTestId('share-submit').click();
      await sharing.getByTestId('share-problem').filter({ hasText: 'Too many shares from this computer. Try again in 5 minutes.' }).waitFor(TIMEOUT);
      assert.equal(await sharing.getByTestId('share-name').inputValue(), 'Rate test');
      rmSync(throttle);
      await sharing.getByTestId('share-submit').click();
      assert.match(await sharing.getByTestId('share-code').textContent(), SHARE_CODE);
      await sharing.getByRole('button', { name: 'Done' }).click();
    } finally {
      rmSync(throttle, { force: true });
    }
    assert.deepEqual(harness.pageErrors, []);
  });
});
