// The firmware service: the signed firmware list, the rollout file, and the firmware images the list names.
//   DATA/firmware/catalogue.json  ->  GET /firmware/catalogue.json
//   DATA/rollout.json             ->  GET /rollout.json
//   DATA/firmware/<path>          ->  GET /firmware/<path>   (images; the list holds their full addresses)
import { sendDataFile } from '../respond.mjs';
import { seedFirmwareDemo } from './firmware_demo.mjs';

export const name = 'firmware';

export function register(router, { dataDir }) {
  router.get('/firmware/catalogue.json', (request, response) =>
    sendDataFile(request, response, dataDir, ['firmware', 'catalogue.json']));
  router.get('/rollout.json', (request, response) => sendDataFile(request, response, dataDir, ['rollout.json']));
  router.get('/firmware/*', (request, response, params) =>
    sendDataFile(request, response, dataDir, ['firmware', ...params.rest]));
}

// The signed list is written after every other service's demo data, so that it can carry the configurator
// releases those ask for.
export const seedDemoLast = true;

export function seedDemo(dataDir, { baseUrl, catalogueApps = [] }) {
  seedFirmwareDemo(dataDir, { baseUrl, apps: catalogueApps });
}
