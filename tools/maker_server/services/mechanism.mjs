// The mechanism model's service: the configurator's Mechanical Setup page and brake force conversion call
// it from the interface itself. The documents are described in tools/maker_server/mechanism/index.mjs.
//   GET  /meta              the configurator description
//   POST /{pedal}/solve     { config, edit?, frames?, travelDeg? } -> the solved pedal (brake, clutch, throttle)
//   POST /brake/correction  { config } -> the brake correction
// A malformed body or an unknown pedal is refused with 400 and {"error": {"code", "message", "field"}}.
import { correction, meta, RequestError, solve, warmUp } from '../mechanism/index.mjs';
import { readJsonObject, sendError, sendJson } from '../respond.mjs';

export const name = 'mechanism';

const MOST_BODY_BYTES = 65536;

// Answers the document `make` builds from the request's JSON body, or the refusal it throws.
async function answer(request, response, what, make) {
  const body = await readJsonObject(request, response, { limit: MOST_BODY_BYTES, what, code: 'INVALID_REQUEST' });
  if (!body) return;
  try {
    sendJson(response, 200, make(body));
  } catch (error) {
    if (!(error instanceof RequestError)) throw error;
    sendError(response, error.status, error.message, { code: error.code, field: error.field });
  }
}

export function register(router) {
  router.get('/meta', (request, response) => sendJson(response, 200, meta()));
  router.add('POST', '/brake/correction', (request, response) =>
    answer(request, response, 'correction request', (body) => correction(body)));
  router.add('POST', '/:pedal/solve', (request, response, params) =>
    answer(request, response, 'solve request', (body) => solve(params.pedal, body)));
  // The first solves compile the model; do that before a user waits for them.
  setImmediate(warmUp);
}
