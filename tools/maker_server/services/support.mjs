// The support service: diagnostics uploads, kept in memory for the life of the server (90 days at most)
// and logged to standard error, as the maker's support service receives them.
//   POST   /support/uploads          a JSON object -> 201 { code, deleteKey, deleteAfter }
//   DELETE /support/uploads/{code}   header X-VKT-Delete-Key -> 204; 404 when already gone; 403 for
//                                    another key
//   GET    /support/uploads/{code}   (test option only) the upload as it arrived
// DATA/throttle.json can make every request answer 429 (tools/maker_server/throttle.mjs).
import { DAY_MS, newCode, newDeleteKey } from '../codes.mjs';
import { readJsonObject, sendError, sendJson, sendNoContent } from '../respond.mjs';
import { refuseWhenThrottled } from '../throttle.mjs';

export const name = 'support';

// The configurator sends at most 2621440 bytes.
const MOST_BODY_BYTES = 2621440;
const KEPT_DAYS = 90;

export function register(router, { dataDir, log = (line) => console.error(line), testReadback = false }) {
  const uploads = new Map();

  const find = (response, code) => {
    const upload = uploads.get(code);
    if (upload && Date.parse(upload.deleteAfter) > Date.now()) return upload;
    uploads.delete(code);
    sendError(response, 404, 'No diagnostics have this code');
    return null;
  };

  router.add('POST', '/support/uploads', async (request, response) => {
    if (await refuseWhenThrottled(dataDir, name, response)) return;
    const body = await readJsonObject(request, response, { limit: MOST_BODY_BYTES, what: 'upload' });
    if (!body) return;
    const upload = {
      code: newCode('D', uploads),
      deleteKey: newDeleteKey(),
      deleteAfter: new Date(Date.now() + KEPT_DAYS * DAY_MS).toISOString(),
      body,
    };
    uploads.set(upload.code, upload);
    const parts = Object.keys(body.parts ?? {}).join(', ') || 'no parts';
    log(`support: ${upload.code} received (${parts}${body.installId ? `, from ${body.installId}` : ''})`);
    sendJson(response, 201, { code: upload.code, deleteKey: upload.deleteKey, deleteAfter: upload.deleteAfter });
  });

  router.add('DELETE', '/support/uploads/:code', async (request, response, params) => {
    if (await refuseWhenThrottled(dataDir, name, response)) return;
    const upload = find(response, params.code);
    if (!upload) return;
    if (request.headers['x-vkt-delete-key'] !== upload.deleteKey) {
      sendError(response, 403, "The delete key doesn't match these diagnostics");
      return;
    }
    uploads.delete(upload.code);
    log(`support: ${upload.code} deleted`);
    sendNoContent(response);
  });

  if (testReadback) {
    router.get('/support/uploads/:code', (request, response, params) => {
      const upload = find(response, params.code);
      if (upload) sendJson(response, 200, upload.body);
    });
  }
}
