// Cross-origin calls from the configurator's interface. The interface runs in the program's web view, whose
// pages come from the origin "vkt://app" (core/webview_host.h, kInterfaceOrigin), and in development and the
// browser tests from a page served on this computer (http://127.0.0.1:<port>, http://localhost:<port>). It
// calls some paths itself (the mechanism model, with "X-VKT-Client: app"), so the browser first asks with a
// preflight (OPTIONS) and then reads the answer only when it names the page's origin.
//
// Every answer to an allowed origin names that origin (never "*", and never with credentials: the interface
// sends none) and exposes Retry-After, which the interface reads on 429. A preflight from an allowed origin
// is answered 204 with the methods the path has and the request headers the services read; one from any
// other origin is refused with 403 and no CORS headers, so the browser blocks the call.
import { sendError } from './respond.mjs';

export const APP_ORIGIN = 'vkt://app';
const LOCAL_PAGE = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/;
const REQUEST_HEADERS = ['Content-Type', 'X-VKT-Client', 'X-Delete-Key', 'X-VKT-Delete-Key'];
const PREFLIGHT_MAX_AGE_S = 600;

export const isAllowedOrigin = (origin) => origin === APP_ORIGIN || LOCAL_PAGE.test(origin ?? '');

// Adds the CORS headers to an answer for an allowed origin.
export function allowOrigin(request, response) {
  response.setHeader('Vary', 'Origin');
  const { origin } = request.headers;
  if (!isAllowedOrigin(origin)) return;
  response.setHeader('Access-Control-Allow-Origin', origin);
  response.setHeader('Access-Control-Expose-Headers', 'Retry-After');
}

// Answers an OPTIONS request for a path with these methods.
export function answerPreflight(request, response, methods) {
  if (methods.length === 0) {
    sendError(response, 404, `Not found: ${new URL(request.url, 'http://localhost').pathname}`);
    return;
  }
  const { origin } = request.headers;
  if (origin === undefined) {
    // A plain OPTIONS, not a browser's preflight: say what the path offers.
    response.writeHead(204, { Allow: ['OPTIONS', ...methods].join(', ') });
    response.end();
    return;
  }
  if (!isAllowedOrigin(origin)) {
    sendError(response, 403, `Pages from ${origin} may not call this server`, { code: 'ORIGIN_NOT_ALLOWED' });
    return;
  }
  const headers = {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Methods': methods.join(', '),
    'Access-Control-Allow-Headers': REQUEST_HEADERS.join(', '),
    'Access-Control-Max-Age': String(PREFLIGHT_MAX_AGE_S),
    Vary: 'Origin, Access-Control-Request-Method, Access-Control-Request-Headers',
  };
  if (request.headers['access-control-request-private-network'] === 'true') {
    headers['Access-Control-Allow-Private-Network'] = 'true';
  }
  response.writeHead(204, headers);
  response.end();
}
