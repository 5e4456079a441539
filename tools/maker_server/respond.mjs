// Answers shared by every service: files from the data folder, and refusals in the server's error form
// ({"error": {"code"?, "message", "field"?}}), which the configurator shows where its callers say so.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import path from 'node:path';

const CONTENT_TYPES = {
  '.json': 'application/json',
  '.bin': 'application/octet-stream',
  '.sig': 'text/plain',
  '.txt': 'text/plain; charset=utf-8',
  '.html': 'text/html; charset=utf-8',
};

// `code` and `field` (optional) tell the configurator's client which refusal it is and which request member
// caused it.
export function sendError(response, status, message, { code, field } = {}) {
  const body = JSON.stringify({ error: { ...(code && { code }), message, ...(field && { field }) } });
  response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  response.end(response.req.method === 'HEAD' ? undefined : body);
}

export function sendJson(response, status, value) {
  const body = JSON.stringify(value);
  response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  response.end(response.req.method === 'HEAD' ? undefined : body);
}

// The file at these path parts inside the data folder, or null. Parts that climb out (".."), hidden names
// and links that lead outside the folder find nothing.
export async function findDataFile(dataDir, parts) {
  if (parts.length === 0 || parts.some((part) => part === '' || part.startsWith('.') || part.includes('/')))
    return null;
  try {
    const root = await realpath(dataDir);
    const file = await realpath(path.join(root, ...parts));
    if (!file.startsWith(root + path.sep)) return null;
    const info = await stat(file);
    return info.isFile() ? { file, size: info.size } : null;
  } catch {
    return null;
  }
}

// Sends a data file, or a 404 refusal naming the path asked for.
export async function sendDataFile(request, response, dataDir, parts) {
  const found = await findDataFile(dataDir, parts);
  if (!found) {
    sendError(response, 404, `Not found: /${parts.join('/')}`);
    return;
  }
  const type = CONTENT_TYPES[path.extname(found.file).toLowerCase()] ?? 'application/octet-stream';
  response.writeHead(200, { 'Content-Type': type, 'Content-Length': found.size, 'Cache-Control': 'no-store' });
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  createReadStream(found.file).pipe(response);
}

// The request's body as a JSON object, or null after answering a refusal: 413 when it is larger than
// `limit` bytes, 400 when it is not a JSON object. `what` names the body in the refusals; `code` goes with
// the 400.
export async function readJsonObject(request, response, { limit, what, code }) {
  const chunks = [];
  let size = 0;
  // An oversized body is read to its end but not kept, so that the client is still listening for the 413.
  for await (const chunk of request) {
    size += chunk.length;
    if (size <= limit) chunks.push(chunk);
  }
  if (size > limit) {
    sendError(response, 413, `The ${what} is too large`);
    return null;
  }
  try {
    const body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    if (body !== null && typeof body === 'object' && !Array.isArray(body)) return body;
  } catch {
    // answered below
  }
  sendError(response, 400, `The ${what} is not a JSON object`, { code });
  return null;
}

export function sendNoContent(response) {
  response.writeHead(204);
  response.end();
}
