// The usage statistics service: install reports, update results and deletions, each answered 204 when
// accepted, as the maker's server does. This server stores nothing: what arrives is logged to standard error
// and, in arrival order, kept in memory for the life of the server; with the test option (--test-readback)
// GET /stats/received answers it, so that tests can see what the configurator sent.
//   POST   /stats/install               { installId, appVersion, os, osVersion, arch, pedals }
//   POST   /stats/events                { installId, events: [...] }
//   DELETE /stats/install/{installId}
//   GET    /stats/received              (test option only) { installs, events, deletions }
import { sendError, sendJson } from '../respond.mjs';

export const name = 'stats';

const MOST_BODY_BYTES = 1 << 20;
const INSTALL_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// The request's JSON body, or null after answering a refusal.
async function readJsonBody(request, response) {
  const chunks = [];
  let size = 0;
  for await (const chunk of request) {
    size += chunk.length;
    if (size > MOST_BODY_BYTES) {
      sendError(response, 413, 'The report is too large');
      return null;
    }
    chunks.push(chunk);
  }
  try {
    const body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    if (body !== null && typeof body === 'object' && !Array.isArray(body)) return body;
  } catch {
    // answered below
  }
  sendError(response, 400, 'The report is not a JSON object');
  return null;
}

function refuseUnlessInstallId(response, installId) {
  if (typeof installId === 'string' && INSTALL_ID.test(installId)) return false;
  sendError(response, 400, 'The report carries no valid installId');
  return true;
}

function noContent(response) {
  response.writeHead(204);
  response.end();
}

export function register(router, { log = (line) => console.error(line), testReadback = false } = {}) {
  const received = { installs: [], events: [], deletions: [] };

  router.add('POST', '/stats/install', async (request, response) => {
    const report = await readJsonBody(request, response);
    if (!report || refuseUnlessInstallId(response, report.installId)) return;
    received.installs.push(report);
    log(`stats: install report ${JSON.stringify(report)}`);
    noContent(response);
  });

  router.add('POST', '/stats/events', async (request, response) => {
    const report = await readJsonBody(request, response);
    if (!report || refuseUnlessInstallId(response, report.installId)) return;
    if (!Array.isArray(report.events) || report.events.some((event) => event === null || typeof event !== 'object')) {
      sendError(response, 400, 'The report carries no list of events');
      return;
    }
    received.events.push(report);
    log(`stats: ${report.events.length} events from ${report.installId} ${JSON.stringify(report.events)}`);
    noContent(response);
  });

  router.add('DELETE', '/stats/install/:installId', (request, response, params) => {
    if (refuseUnlessInstallId(response, params.installId)) return;
    received.deletions.push(params.installId);
    log(`stats: deleted the data of ${params.installId}`);
    noContent(response);
  });

  if (testReadback) router.get('/stats/received', (request, response) => sendJson(response, 200, received));
}
