// An owner who has already answered the usage statistics question: the program then opens without the consent
// dialog over its first page. Tests that are about something else start from here; the System page's tests
// start without it and answer the dialog themselves.
import fs from 'node:fs';
import path from 'node:path';

export function answerStatsConsent(dataHome, consent = false) {
  const folder = path.join(dataHome, 'com.vektorik.configurator');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'usage-statistics.json'), `${JSON.stringify({ consent })}\n`);
}
