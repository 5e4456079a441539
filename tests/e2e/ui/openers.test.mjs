// The interface in Chromium against the real core, on a desktop that cannot open addresses: every opener
// that fails tells the user what could not be opened and how to get there by hand.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startHarness } from './harness.mjs';

const TIMEOUT = { timeout: 15000 };
const NO_OPENER = 'Operation not supported';

const messages = (harness) => harness.hostCalls.filter((call) => call.host === 'message');
async function nextMessage(harness, before) {
  const deadline = Date.now() + TIMEOUT.timeout;
  while (messages(harness).length === before) {
    if (Date.now() > deadline) throw new Error('no message box was shown');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return messages(harness)[before];
}

describe('with a desktop that has no opener', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
    harness.failHost('open_url', NO_OPENER);
  });
  after(async () => harness?.stop());

  test('the logs dialog says how to reach the log folder and support by hand', async () => {
    const { page } = harness;
    await harness.open('/');
    await page.getByText('Having trouble connecting? View System Logs').click();
    const dialog = page.getByTestId('logs-dialog');
    await dialog.waitFor(TIMEOUT);

    // The headless core has no desktop either, so the folder does not open.
    let shown = messages(harness).length;
    await dialog.getByRole('button', { name: 'Open System Log Folder' }).click();
    assert.deepEqual(await nextMessage(harness, shown), {
      host: 'message',
      title: 'VKT Pedals Configurator',
      message: 'Could not open the system log folder automatically. It may not exist yet.',
      kind: 'error',
    });

    shown = messages(harness).length;
    await dialog.getByRole('button', { name: 'Email Support' }).click();
    const mail = await nextMessage(harness, shown);
    assert.equal(mail.kind, 'error');
    assert.match(
      mail.message,
      /^No e-mail program opened for support@vektorik\.com \(Operation not supported\)\. Write to support@vektorik\.com from your e-mail program, with the subject "VKT Configurator Bug Report"\./,
    );
    const tried = harness.hostCalls.find((call) => call.host === 'open_url');
    assert.match(tried.url, /^mailto:support@vektorik\.com\?subject=VKT%20Configurator%20Bug%20Report&body=/);
    assert.ok(harness.logLines().some((line) => line.startsWith('[Opener] Could not open mailto:support@vektorik.com')));
  });
});

describe('with a desktop that has no opener and a pedal that needs a newer configurator', () => {
  let harness;
  before(async () => {
    harness = await startHarness({ coreArgs: ['--simulated-pedal', '--simulated-min-app=9.0'] });
    harness.failHost('open_url', NO_OPENER);
  });
  after(async () => harness?.stop());

  test('"Download the configurator" names the download page to open by hand', async () => {
    const { page } = harness;
    await harness.open('/');
    await page.getByTestId('connect').click();
    const view = page.getByTestId('compatibility-view');
    await view.waitFor(TIMEOUT);
    const shown = messages(harness).length;
    await view.getByRole('button', { name: 'Download the configurator' }).click();
    assert.deepEqual(await nextMessage(harness, shown), {
      host: 'message',
      title: 'VKT Pedals Configurator',
      message:
        'No web browser opened https://vektorik.com/configurator (Operation not supported). Open your web browser ' +
        'and go to https://vektorik.com/configurator.',
      kind: 'error',
    });
  });
});
