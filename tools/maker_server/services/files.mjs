// Every other file of the data folder, at its own path (for example DATA/app/latest.json at
// GET /app/latest.json). Registered last, so that a service's own routes come first.
import { sendDataFile } from '../respond.mjs';

export const name = 'files';

export function register(router, { dataDir }) {
  router.get('/*', (request, response, params) => sendDataFile(request, response, dataDir, params.rest));
}
