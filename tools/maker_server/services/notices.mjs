// The notices service: the maker's short messages to every user, one JSON document.
//   DATA/notices.json  ->  GET /notices   ({"notices": [...]}; an empty list when the file is missing)
// The demo data set writes a few friendly notices that run from yesterday for sixty days.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { DAY_MS } from '../codes.mjs';
import { findDataFile, sendDataFile, sendJson } from '../respond.mjs';

export const name = 'notices';

const FILE = 'notices.json';

export function register(router, { dataDir }) {
  router.get('/notices', async (request, response) => {
    if (await findDataFile(dataDir, [FILE])) await sendDataFile(request, response, dataDir, [FILE]);
    else sendJson(response, 200, { notices: [] });
  });
}

export function demoNotices(now = Date.now()) {
  const start = new Date(now - DAY_MS).toISOString();
  const end = new Date(now + 59 * DAY_MS).toISOString();
  return {
    notices: [
      {
        id: 'demo-welcome',
        level: 'info',
        title: 'Welcome to the VKT demo server',
        text: 'This configurator talks to a local maker server. Firmware, notices, shared codes and support '
          + 'uploads all work here, and nothing leaves this computer.',
        start,
        end,
      },
      {
        id: 'demo-firmware-1.4.1',
        level: 'warning',
        title: 'Firmware 1.4.1 is rolling out',
        text: 'A staged release with finer clutch bite-point detection is on its way.\nUpdate when it suits you.',
        start,
        end,
        targets: { firmware: { max: '1.4.0' } },
        action: { kind: 'firmware', label: 'Show firmware' },
      },
      {
        id: 'demo-share-codes',
        level: 'info',
        title: 'Share your setups',
        text: 'Profiles can be shared as short codes: send the code to a friend and they can open your setup.',
        start,
        end,
      },
    ],
  };
}

export function seedDemo(dataDir) {
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(path.join(dataDir, FILE), `${JSON.stringify(demoNotices(), null, 2)}\n`);
}
