// Rate limits on request, for tests and demos: DATA/throttle.json names the services that answer every
// request with 429, and the Retry-After each sends (left out when it is not a number):
//   { "shares": { "retryAfter": 300 }, "support": { "retryAfter": null } }
// The file is read on every request, so a test can switch the limit on and off while the server runs.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { sendError } from './respond.mjs';

async function throttleSettings(dataDir) {
  try {
    const settings = JSON.parse(await readFile(path.join(dataDir, 'throttle.json'), 'utf8'));
    return settings !== null && typeof settings === 'object' ? settings : {};
  } catch {
    return {};
  }
}

// Answers 429 and true when `service` is throttled; false otherwise.
export async function refuseWhenThrottled(dataDir, service, response) {
  const setting = (await throttleSettings(dataDir))[service];
  if (setting === undefined || setting === null || typeof setting !== 'object') return false;
  if (Number.isInteger(setting.retryAfter) && setting.retryAfter >= 0)
    response.setHeader('Retry-After', String(setting.retryAfter));
  sendError(response, 429, 'Too many requests from this computer; try again later');
  return true;
}
