// The share service: setups put on the server under a short code, kept in memory for the life of the
// server (90 days at most), as the maker's server does.
//   POST   /shares          { kind, name, content, appVersion, pedal?, modelVersion?, installId? }
//                           -> 201 { code, deleteKey, expires }
//   GET    /shares/{code}   -> 200 { code, kind, name, content, sharedAt, pedal?, modelVersion? }
//   DELETE /shares/{code}   header X-Delete-Key -> 204; 403 for another key
// An unknown or expired code answers 404; DATA/throttle.json can make every request answer 429
// (tools/maker_server/throttle.mjs).
import { DAY_MS, newCode, newDeleteKey } from '../codes.mjs';
import { readJsonObject, sendError, sendJson, sendNoContent } from '../respond.mjs';
import { refuseWhenThrottled } from '../throttle.mjs';

export const name = 'shares';

const KINDS = ['mechanical-setup', 'profile'];
const MOST_BODY_BYTES = 262144;
const KEPT_DAYS = 90;

// Why the create request can't be kept, or null.
function problemOf(body) {
  if (!KINDS.includes(body.kind)) return `kind must be one of ${KINDS.join(', ')}`;
  if (typeof body.name !== 'string' || body.name.trim() === '') return 'name must be a non-empty text';
  if (body.content === undefined) return 'content is missing';
  if (body.pedal !== undefined && typeof body.pedal !== 'string') return 'pedal must be a text';
  return null;
}

export function register(router, { dataDir, log = (line) => console.error(line) }) {
  const shares = new Map();

  // The share under this code, or null after answering 404; expired shares are dropped on the way.
  const find = (response, code) => {
    const share = shares.get(code);
    if (share && Date.parse(share.expires) > Date.now()) return share;
    shares.delete(code);
    sendError(response, 404, "This code doesn't exist or has expired");
    return null;
  };

  router.add('POST', '/shares', async (request, response) => {
    if (await refuseWhenThrottled(dataDir, name, response)) return;
    const body = await readJsonObject(request, response, { limit: MOST_BODY_BYTES, what: 'share' });
    if (!body) return;
    const problem = problemOf(body);
    if (problem) {
      sendError(response, 400, `The share can't be kept: ${problem}`);
      return;
    }
    const now = Date.now();
    const share = {
      code: newCode('S', shares),
      kind: body.kind,
      name: body.name,
      content: body.content,
      sharedAt: new Date(now).toISOString(),
      ...(body.pedal !== undefined && { pedal: body.pedal }),
      ...(body.modelVersion !== undefined && { modelVersion: body.modelVersion }),
      deleteKey: newDeleteKey(),
      expires: new Date(now + KEPT_DAYS * DAY_MS).toISOString(),
    };
    shares.set(share.code, share);
    log(`shares: ${share.code} keeps a ${share.kind} ${JSON.stringify(share.name)}${body.installId ? ` from ${body.installId}` : ''}`);
    sendJson(response, 201, { code: share.code, deleteKey: share.deleteKey, expires: share.expires });
  });

  router.get('/shares/:code', async (request, response, params) => {
    if (await refuseWhenThrottled(dataDir, name, response)) return;
    const share = find(response, params.code);
    if (!share) return;
    const { deleteKey, expires, ...shown } = share;
    sendJson(response, 200, shown);
  });

  router.add('DELETE', '/shares/:code', async (request, response, params) => {
    if (await refuseWhenThrottled(dataDir, name, response)) return;
    const share = find(response, params.code);
    if (!share) return;
    if (request.headers['x-delete-key'] !== share.deleteKey) {
      sendError(response, 403, "The delete key doesn't match this share");
      return;
    }
    shares.delete(share.code);
    log(`shares: ${share.code} deleted`);
    sendNoContent(response);
  });
}
