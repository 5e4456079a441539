// Response curves and the profile panel in Chromium against the real core and its simulated pedal: what the
// editor shapes is what the pedal keeps, and the panel's rename, copy and load reach the pedal's slots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startOnDashboard } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
// The pedal's report calls channel 1 "accelerator" and channel 3 "clutch".
const REPORT_KEY = { ch1: 'accelerator', ch2: 'brake', ch3: 'clutch' };
const linear = Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));

const loadedSlot = async (page) => Number((await page.getByTestId('editing-profile').textContent()).match(/^Editing P(\d+):/)[1]);

async function openEditor(page, key) {
  const card = page.getByTestId(`curve-card-${key}`);
  await card.hover();
  await page.getByTestId(`launch-editor-${key}`).click();
  const editor = page.getByTestId('curve-editor');
  await editor.waitFor();
  return editor;
}

// The working points at the editor's nodes (with 17 nodes every point is one).
const editorPoints = (editor) =>
  editor.locator('[data-testid^="curve-node-"]').evaluateAll((nodes) => nodes.map((node) => Number(node.getAttribute('aria-valuenow'))));

const unapplied = (page) => page.getByTestId('apply-bar').getByText('Unapplied Changes');

async function applyToPedal(page) {
  await page.getByTestId('apply').click();
  await page.getByTestId('apply').filter({ hasText: 'Applied Successfully' }).waitFor(TIMEOUT);
}

describe('curves and profiles with the simulated pedal', () => {
  let harness;
  before(async () => {
    harness = await startOnDashboard();
  });
  after(async () => harness?.stop());

  test('a node dragged in the editor and applied is the curve the pedal returns', async () => {
    const { page, core } = harness;
    const slot = await loadedSlot(page);
    const editor = await openEditor(page, 'ch3');
    assert.equal(await editor.getByRole('heading', { name: 'Throttle Interpolation Editor' }).count(), 1);
    // The opened curve is linear, so only the working curve is drawn.
    assert.equal(await editor.getByTestId('opened-curve').count(), 0);
    assert.deepEqual(await editorPoints(editor), linear);
    assert.match(await editor.getByTestId('live-out').textContent(), /^OUT: \d+%$/);
    assert.match(await editor.getByTestId('live-in').textContent(), /^IN: \d+%$/);

    const plot = await editor.getByTestId('editor-plot').boundingBox();
    const node = await editor.getByTestId('curve-node-8').boundingBox();
    await page.mouse.move(node.x + node.width / 2, node.y + node.height / 2);
    await page.mouse.down();
    // Up to three quarters of the output, in a few steps as a hand does, and on past the top of the plot and back.
    for (const share of [0.45, 0.35, 0.1, -0.2, 0.25]) await page.mouse.move(node.x + node.width / 2, plot.y + share * plot.height, { steps: 3 });
    assert.equal(await editor.getByTestId('node-output').textContent(), '75%');
    assert.equal(await editor.getByTestId('node-input').textContent(), '50%');
    await page.mouse.up();

    const points = await editorPoints(editor);
    assert.ok(Math.abs(points[8] - 0.75 * 65535) < 65535 / plot.height + 1, `node 8 at ${points[8]}`);
    // Medium smoothing carried the move to the neighbours, and the anchored ends stayed.
    const lift = points[8] - linear[8];
    assert.ok(Math.abs(points[7] - linear[7] - lift * Math.exp(-1 / 4)) <= 1, `node 7 at ${points[7]}`);
    assert.equal(points[0], 0);
    assert.equal(points[16], 65535);
    for (let i = 1; i < 17; i++) assert.ok(points[i] >= points[i - 1], `monotone at ${i}`);
    await editor.getByTestId('editor-revert').waitFor();

    await editor.getByRole('button', { name: 'Apply to Config' }).click();
    await editor.waitFor({ state: 'detached' });
    await unapplied(page).waitFor();
    assert.equal(await page.getByTestId('curve-card-ch3').getByText('Custom response curve').count(), 1);
    await applyToPedal(page);
    assert.deepEqual((await core.call('read_curve', { slot })).ok[REPORT_KEY.ch3], points);

    // The editor opens again on the applied curve, drawn dashed beside the working one.
    const again = await openEditor(page, 'ch3');
    assert.deepEqual(await editorPoints(again), points);
    await again.getByTestId('opened-curve').waitFor();
    await again.getByRole('button', { name: 'Close' }).click();
    await again.waitFor({ state: 'detached' });
  });

  test('arrow keys nudge the focused node by 655; closing the editor drops its work', async () => {
    const { page } = harness;
    const editor = await openEditor(page, 'ch1');
    const before = await editorPoints(editor);
    await editor.getByTestId('smoothing-off').click();
    const node = editor.getByTestId('curve-node-4');
    await node.focus();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowDown');
    const nudged = await editorPoints(editor);
    assert.equal(nudged[4], before[4] + 655);
    assert.deepEqual(nudged.filter((_, i) => i !== 4), before.filter((_, i) => i !== 4));
    assert.equal(await editor.getByTestId('node-output').textContent(), `${Math.round((nudged[4] / 65535) * 100)}%`);
    // Anchored ends take no focus.
    assert.equal(await editor.getByTestId('curve-node-0').getAttribute('tabindex'), null);

    // Five nodes and a preset: the shape holds only at the nodes, and the factor re-shapes it as typed.
    await editor.getByTestId('nodes-5').click();
    await editor.getByTestId('preset-exp').click();
    const factor = editor.getByTestId('aggressiveness-factor');
    await factor.fill('2');
    assert.deepEqual(await editorPoints(editor), [0, 4096, 16384, 36863, 65535]);
    await factor.fill('12');
    assert.equal((await editorPoints(editor))[2], 16384);
    await factor.fill('3,0');
    assert.equal((await editorPoints(editor))[2], Math.round(0.5 ** 3 * 65535));

    await editor.getByRole('button', { name: 'Close' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.equal(await unapplied(page).count(), 0);
    const reopened = await openEditor(page, 'ch1');
    assert.deepEqual(await editorPoints(reopened), before);
    await page.keyboard.press('Escape');
    await reopened.waitFor({ state: 'detached' });
  });

  test('loading another profile over unapplied changes asks first, and discarding loads it', async () => {
    const { page, core } = harness;
    const slot = await loadedSlot(page);
    const other = slot === 6 ? 7 : 6;
    const editor = await openEditor(page, 'ch2');
    await editor.getByTestId('preset-s-curve').click();
    await editor.getByRole('button', { name: 'Apply to Config' }).click();
    await unapplied(page).waitFor();

    await page.getByTestId('profiles-toggle').click();
    const grid = page.getByTestId('profiles-grid');
    assert.equal(await grid.getByTestId(`load-${slot}`).textContent(), 'Editing');
    await grid.getByTestId(`profile-slot-${slot}`).getByText('ACTIVE').waitFor();
    assert.equal(await grid.getByText('Load Profile').count(), 9);

    await grid.getByTestId(`load-${other}`).click();
    const dialog = page.getByTestId('unapplied-changes-dialog');
    await dialog.waitFor();
    assert.ok(
      (await dialog.textContent()).includes(`Loading P${other} discards your unapplied changes to P${slot}. Apply them first to keep them.`),
    );
    await dialog.getByRole('button', { name: 'Stay Here' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await loadedSlot(page), slot);
    await unapplied(page).waitFor();

    await grid.getByTestId(`load-${other}`).click();
    await dialog.getByRole('button', { name: 'Discard & Load' }).click();
    await page.getByTestId('editing-profile').filter({ hasText: `Editing P${other}:` }).waitFor(TIMEOUT);
    await grid.waitFor({ state: 'detached' });
    assert.equal(await unapplied(page).count(), 0);
    // Loading changes what is edited, not what the pedal uses.
    assert.equal((await core.call('read_active_calibration')).ok, slot);
    assert.equal(await page.getByTestId('currently-active').count(), 0);
    assert.ok(harness.logLines().includes(`[Telemetry] Successfully mapped data for preset ${other}.`));
  });

  test('a load the pedal fails keeps the edited profile', async () => {
    const { page } = harness;
    const slot = await loadedSlot(page);
    const editor = await openEditor(page, 'ch1');
    await editor.getByTestId('preset-log').click();
    await editor.getByRole('button', { name: 'Apply to Config' }).click();
    await unapplied(page).waitFor();
    harness.override('read_curve', (real, args) => (args.slot === 9 ? { error: 'Failed to read feature report: timeout' } : real));
    try {
      await page.getByTestId('profiles-toggle').click();
      await page.getByTestId('load-9').click();
      await page.getByRole('button', { name: 'Discard & Load' }).click();
      const problem = page.getByTestId('preset-problem');
      await problem.waitFor(TIMEOUT);
      assert.ok((await problem.textContent()).includes(`P9 couldn't be read from the pedal, so you are still editing P${slot}. Try again.`));
    } finally {
      harness.clearOverride('read_curve');
    }
    assert.equal(await loadedSlot(page), slot);
    await unapplied(page).waitFor();
    assert.equal(await page.getByTestId('curve-card-ch1').getByText('Custom response curve').count(), 1);
    await page.getByTestId('revert').click();
    await unapplied(page).waitFor({ state: 'detached', ...TIMEOUT });
    await page.getByTestId('profiles-toggle').click();
  });

  test('shows a curve the pedal holds out of order as it is, without repairing it', async () => {
    const { page, core } = harness;
    const slot = (await loadedSlot(page)) === 5 ? 4 : 5;
    const dented = [...linear];
    dented[5] = 2000;
    dented[11] = 60000;
    assert.ok((await core.call('write_curve', { slot, accelerator: dented, brake: linear, clutch: linear })).ok);
    await page.getByTestId('profiles-toggle').click();
    await page.getByTestId(`load-${slot}`).click();
    await page.getByTestId('editing-profile').filter({ hasText: `Editing P${slot}:` }).waitFor(TIMEOUT);
    const editor = await openEditor(page, 'ch1');
    assert.deepEqual(await editorPoints(editor), dented);
    await editor.getByTestId('opened-curve').waitFor();
    await editor.getByRole('button', { name: 'Close' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.equal(await unapplied(page).count(), 0);
  });

  test('renames the profile on the pedal, and keeps the old name when the pedal refuses', async () => {
    const { page, core } = harness;
    const slot = await loadedSlot(page);
    await page.getByTestId('rename').click();
    const field = page.getByTestId('rename-field');
    // The pedal keeps 15 bytes: typing stops there.
    await field.fill('Track Day Wet Setup');
    assert.equal(await field.inputValue(), 'Track Day Wet S');
    await field.fill('Track Day');
    await field.press('Enter');
    await page.getByTestId('profile-name').filter({ hasText: 'TRACK DAY' }).waitFor(TIMEOUT);
    assert.equal((await core.call('read_preset_name', { slotId: slot })).ok, 'Track Day');
    assert.ok((await page.getByTestId('editing-profile').textContent()).endsWith(': TRACK DAY'));

    harness.override('write_preset_name', () => ({ error: 'Failed to save the profile name: device busy' }), { instead: true });
    try {
      await page.getByTestId('rename').click();
      await page.getByTestId('rename-field').fill('Endurance');
      await page.getByTestId('rename-save').click();
      const problem = page.getByTestId('preset-problem');
      await problem.waitFor(TIMEOUT);
      assert.ok((await problem.textContent()).includes(`The name couldn't be written to the pedal, so P${slot} keeps its name. Try again.`));
    } finally {
      harness.clearOverride('write_preset_name');
    }
    // The field stays for another try; leaving it keeps the old name.
    await page.getByTestId('rename-field').waitFor();
    await page.getByTestId('profile-panel').getByRole('heading').click();
    await page.getByTestId('profile-name').filter({ hasText: 'TRACK DAY' }).waitFor();
    assert.equal((await core.call('read_preset_name', { slotId: slot })).ok, 'Track Day');
  });

  test('copies another slot into the edited profile, which applies to the loaded slot', async () => {
    const { page, core } = harness;
    const slot = await loadedSlot(page);
    const source = slot === 2 ? 3 : 2;
    const curves = {
      accelerator: linear.map((p) => Math.round(p / 2)),
      brake: linear.map((p, i) => (i === 16 ? p : Math.round(p * 0.9))),
      clutch: linear.map((p) => Math.min(65535, p + 2000)),
    };
    assert.ok((await core.call('write_curve', { slot: source, ...curves })).ok);
    const calibration = (await core.call('read_calibration', { slot: source })).ok;
    assert.ok((await core.call('write_calibration', { slot: source, config: { ...calibration, ch1_offset: calibration.ch1_offset + 777 } })).ok);
    await page.getByTestId('copy-from').click();
    const menu = page.getByTestId('copy-from-menu');
    await menu.getByText('Select Source Profile').waitFor();
    assert.equal(await menu.getByRole('menuitem').count(), 9);
    assert.equal(await menu.getByTestId(`copy-from-${slot}`).count(), 0);
    await menu.getByTestId(`copy-from-${source}`).click();
    await unapplied(page).waitFor(TIMEOUT);
    assert.equal(await loadedSlot(page), slot);
    assert.ok(harness.logLines().includes(`[Telemetry] Copying preset data from hardware preset ${source}`));

    await applyToPedal(page);
    const written = (await core.call('read_curve', { slot })).ok;
    assert.deepEqual({ accelerator: written.accelerator, brake: written.brake, clutch: written.clutch }, curves);
    assert.equal((await core.call('read_calibration', { slot })).ok.ch1_offset, calibration.ch1_offset + 777);
    assert.deepEqual(harness.pageErrors, []);
  });
});
