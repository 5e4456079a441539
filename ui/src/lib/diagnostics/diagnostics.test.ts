import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { installFakeHost } from '../../test/fakeHost';
import { installPedalHost } from '../../test/pedalHost';
import { collectDiagnostics } from './collect';
import { homeSpellings, redact } from './redact';
import { deleteProblem, sendFailure, sendOutcome } from './reply';
import { deletableDiagnostics, sentDiagnostics } from './sent';
import { readPedalSnapshot } from './snapshot';
import { buildUpload, dropOldestLines, kilobytes, PARTS_LIMIT_BYTES, utf8Bytes, type Collected, type Ticks } from './upload';
import { invoke } from '../../bridge';

const linux = { home: '/home/ana', user: 'ana', os: 'linux' };
const windows = { home: 'C:\\Users\\Ana', user: 'Ana', os: 'windows' };

describe('removing personal details', () => {
  it.each([
    { name: 'the home folder in a log line', text: '[files] Saved /home/ana/Documents/wet.vkt (2048 bytes)', personal: linux, clean: '[files] Saved ~/Documents/wet.vkt (2048 bytes)' },
    { name: 'the home folder with a trailing slash given', text: 'cd /home/ana', personal: { ...linux, home: '/home/ana/' }, clean: 'cd ~' },
    { name: 'the home folder written with back-slashes', text: 'at \\home\\ana\\x', personal: linux, clean: 'at ~\\x' },
    { name: 'the home folder in JSON', text: JSON.stringify({ path: 'C:\\Users\\Ana\\x.vkt' }), personal: windows, clean: '{"path":"~\\\\x.vkt"}' },
    { name: 'a Windows home in any letter case', text: 'c:\\users\\ANA\\AppData and C:/Users/ana/x', personal: windows, clean: '~\\AppData and ~/x' },
    { name: 'a Linux home only in its own case', text: '/HOME/ANA stays, /home/ana goes', personal: linux, clean: '/HOME/ANA stays, ~ goes' },
    { name: 'the login name as a word', text: 'user ana logged in as ana.', personal: linux, clean: 'user <user> logged in as <user>.' },
    { name: 'the login name inside other words', text: 'banana anatomy ana_b', personal: linux, clean: 'banana anatomy ana_b' },
    { name: 'the login name in JSON', text: JSON.stringify({ name: 'ana' }, null, 1), personal: linux, clean: '{\n "name": "<user>"\n}' },
    { name: 'a one-letter login name', text: 'a b c', personal: { ...linux, user: 'a' }, clean: 'a b c' },
    { name: 'a home of "/"', text: '/etc/os-release', personal: { ...linux, home: '/' }, clean: '/etc/os-release' },
    { name: 'nothing known', text: '/home/ana ana', personal: { home: null, user: null, os: 'linux' }, clean: '/home/ana ana' },
    { name: 'a login name with regular expression characters', text: 'by a.n+a', personal: { ...linux, user: 'a.n+a' }, clean: 'by <user>' },
    {
      name: 'pedal identifiers',
      text: 'uid 0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5, 0a-1b-2c-3d-4e-5f-60-71-82-93-a4-b5 and 0A1B2C3D4E5F60718293A4B5 but not X0A1B2C3D4E5F60718293A4B5',
      personal: linux,
      clean: 'uid <pedal-uid>, <pedal-uid> and <pedal-uid> but not X0A1B2C3D4E5F60718293A4B5',
    },
  ])('$name', ({ text, personal, clean }) => expect(redact(text, personal)).toBe(clean));

  it('replaces the longest spelling first', () => {
    expect(homeSpellings('C:\\Users\\Ana')).toEqual(['C:\\\\Users\\\\Ana', 'C:\\Users\\Ana', 'C:/Users/Ana']);
  });
});

describe('the size limit', () => {
  const versions = { appVersion: '1.2.3', buildKind: 'customer' as const, os: 'linux', osVersion: '12.0', firmwareVersion: '1.2.0' };
  const collected = (fields: Partial<Collected> = {}): Collected => ({
    versions,
    pedal: { supportCode: '0123-4567-89AB-CDEF', settings: '{}' },
    frontendLog: 'app line\n',
    systemLog: 'system line\n',
    ...fields,
  });
  const all: Ticks = { pedal: true, frontendLog: true, systemLog: true };
  const lines = (count: number, width: number, tag: string) =>
    Array.from({ length: count }, (_, i) => `${tag} ${String(i).padStart(7, '0')} ${'x'.repeat(width)}`).join('\n');

  it('cuts a 3 MB system log from its oldest lines until the parts fit', () => {
    const systemLog = lines(30000, 90, 'sys');
    expect(utf8Bytes(systemLog)).toBeGreaterThan(3_000_000);
    const built = buildUpload(collected({ systemLog }), all, 'Soft brake', '');
    expect(built.shortened).toBe(true);
    expect(built.problem).toBeNull();
    const size = utf8Bytes(JSON.stringify(built.upload.parts)) + utf8Bytes('Soft brake');
    expect(size).toBeLessThanOrEqual(PARTS_LIMIT_BYTES);
    // Whole lines went, from the start: the newest line is there and the first kept line is a whole one.
    expect(built.systemLog.endsWith(systemLog.slice(systemLog.lastIndexOf('\n') + 1))).toBe(true);
    expect(built.systemLog).toMatch(/^sys \d{7} x{90}\n/);
    expect(systemLog.endsWith(built.systemLog)).toBe(true);
    // Not more than a line beyond what was needed.
    expect(PARTS_LIMIT_BYTES - size).toBeLessThan(110);
    expect(built.frontendLog).toBe('app line\n');
  });

  it('cuts the app log only once the system log is empty, and gives up when the rest is still too large', () => {
    const systemLog = lines(1000, 90, 'sys');
    const frontendLog = lines(25000, 90, 'app');
    const built = buildUpload(collected({ systemLog, frontendLog }), all, '', '');
    expect(built.systemLog).toBe('');
    expect(built.frontendLog.length).toBeLessThan(frontendLog.length);
    expect(built.problem).toBeNull();

    const huge = { supportCode: '0123-4567-89AB-CDEF', settings: 'x'.repeat(PARTS_LIMIT_BYTES) };
    expect(buildUpload(collected({ pedal: huge }), all, '', '').problem).toBe('The diagnostics are over 2 MB even after shortening the logs.');
    // Unticked, the same part costs nothing.
    expect(buildUpload(collected({ pedal: huge }), { ...all, pedal: false }, '', '').problem).toBeNull();
  });

  it('leaves what fits alone, and a log without line breaks goes whole', () => {
    expect(buildUpload(collected(), all, '', '').shortened).toBe(false);
    // "one\n" is five bytes of JSON.
    expect(dropOldestLines('one\ntwo\nthree', 5)).toBe('two\nthree');
    expect(dropOldestLines('one\ntwo\nthree', 6)).toBe('three');
    expect(dropOldestLines('no breaks at all', 1)).toBe('');
    expect(dropOldestLines('ü\nx', 4)).toBe('x');
  });

  it.each([
    { name: 'a good upload', change: {}, message: '', email: '', problem: null },
    { name: 'an e-mail without @', change: {}, message: '', email: 'ana.example.com', problem: "The email address isn't valid: one @ with text on both sides, no spaces." },
    { name: 'an e-mail with a space', change: {}, message: '', email: 'ana @x.com', problem: "The email address isn't valid: one @ with text on both sides, no spaces." },
    { name: 'an e-mail with two @', change: {}, message: '', email: 'a@b@c', problem: "The email address isn't valid: one @ with text on both sides, no spaces." },
    { name: 'a good e-mail', change: {}, message: '', email: ' ana@example.com ', problem: null },
    { name: 'a long message', change: {}, message: 'x'.repeat(2001), email: '', problem: 'The message can have at most 2000 characters.' },
    { name: 'a message of 2000', change: {}, message: 'x'.repeat(2000), email: '', problem: null },
    {
      name: 'an odd app version',
      change: { versions: { ...versions, appVersion: 'dev' } },
      message: '',
      email: '',
      problem: 'The diagnostics can\'t be sent: versions.appVersion: "dev" isn\'t a version',
    },
    {
      name: 'an odd system version',
      change: { versions: { ...versions, osVersion: '12' } },
      message: '',
      email: '',
      problem: 'The diagnostics can\'t be sent: versions.osVersion: "12" isn\'t major.minor',
    },
  ])('checks $name', ({ change, message, email, problem }) => {
    expect(buildUpload(collected(change), all, message, email).problem).toBe(problem);
  });

  it('sends the trimmed message and e-mail only when given, and the versions always', () => {
    expect(buildUpload(collected(), { pedal: false, frontendLog: false, systemLog: true }, '  ', '').upload).toEqual({
      versions,
      parts: { systemLog: 'system line\n' },
    });
    expect(buildUpload(collected(), all, ' brake soft ', 'a@b').upload).toMatchObject({ message: 'brake soft', email: 'a@b' });
  });

  it.each([
    [0, 0],
    [1, 1],
    [1535, 1],
    [1536, 2],
    [2097152, 2048],
  ])('%i bytes show as %i KB', (bytes, kb) => expect(kilobytes(bytes)).toBe(kb));
});

describe("the support service's answers", () => {
  it.each([
    {
      reply: { status: 201, body: '{"code":"D-2345-6789","deleteKey":"kkkk","deleteAfter":"2026-06-01T00:00:00Z"}', retryAfter: null },
      outcome: { receipt: { code: 'D-2345-6789', deleteKey: 'kkkk', deleteAfter: '2026-06-01T00:00:00Z' } },
    },
    { reply: { status: 201, body: '{"code":"D-2345-6789"}', retryAfter: null }, outcome: { problem: "Couldn't send the diagnostics: the server answered 201. Try again later, or use Email Support." } },
    { reply: { status: 429, body: '', retryAfter: 90 }, outcome: { problem: 'Too many uploads from this computer. Try again in 2 minutes.' } },
    { reply: { status: 429, body: '', retryAfter: null }, outcome: { problem: 'Too many uploads from this computer. Try again in 60 minutes.' } },
    {
      reply: { status: 413, body: '{"error":{"message":"The upload is too large"}}', retryAfter: null },
      outcome: { problem: "Couldn't send the diagnostics: The upload is too large. Try again later, or use Email Support." },
    },
    { reply: { status: 503, body: '<html>', retryAfter: null }, outcome: { problem: "Couldn't send the diagnostics: the server answered 503. Try again later, or use Email Support." } },
  ])('$reply.status $reply.body', ({ reply, outcome }) => expect(sendOutcome(reply)).toEqual(outcome));

  it('words failed calls and deletions', () => {
    expect(sendFailure('no connection to the VKT server')).toEqual({
      problem: "Couldn't send the diagnostics: no connection to the VKT server. Try again later, or use Email Support.",
    });
    expect(deleteProblem('D-2345-6789', { status: 204, body: '', retryAfter: null })).toBeNull();
    expect(deleteProblem('D-2345-6789', { status: 404, body: '', retryAfter: null })).toBeNull();
    expect(deleteProblem('D-2345-6789', { status: 403, body: '', retryAfter: null })).toBe("Couldn't delete D-2345-6789: the server answered 403. Try again later.");
  });
});

describe('sent diagnostics', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => localStorage.clear());
  const entry = (code: string, deleteAfter = '2026-06-01T00:00:00Z') => ({ code, deleteKey: 'k', sentAt: '2026-03-01T00:00:00Z', deleteAfter });

  it('keeps 20, newest first, and lists only what the server still keeps', () => {
    for (let i = 0; i < 22; i++) sentDiagnostics.add(entry(`D-2345-67${String(i).padStart(2, '9')}`));
    expect(sentDiagnostics.read()).toHaveLength(20);
    expect(sentDiagnostics.read()[0]!.code).toBe('D-2345-6721');
    sentDiagnostics.add(entry('D-AAAA-AAAA', '2026-03-02T00:00:00Z'));
    expect(deletableDiagnostics(Date.UTC(2026, 2, 1)).map((e) => e.code)[0]).toBe('D-AAAA-AAAA');
    expect(deletableDiagnostics(Date.UTC(2026, 2, 3)).map((e) => e.code)).not.toContain('D-AAAA-AAAA');
    localStorage.setItem('vkt_sent_diagnostics', JSON.stringify([{ code: 'D-2345-6789' }, entry('D-2345-6788')]));
    expect(sentDiagnostics.read()).toEqual([entry('D-2345-6788')]);
  });
});

describe('collecting', () => {
  afterEach(() => localStorage.clear());

  it('reads the whole pedal one command after another, and keeps going past failures', async () => {
    const { pedal } = installPedalHost(undefined, (request) =>
      request.cmd === 'read_brake_zero' ? { error: 'Brake zero not supported by this pedal\'s firmware' } : undefined,
    );
    pedal.failures.set('read_curve', (args) => (args.slot === 3 ? 'Incomplete read: 4 bytes' : null));
    const snapshot = await readPedalSnapshot(invoke, () => new Date('2026-03-01T10:00:00Z'));
    const settings = JSON.parse(snapshot.settings) as Record<string, unknown> & { slots: Record<string, unknown>[]; failedReads: string[] };
    expect(snapshot.settings).toContain('\n "readAt": "2026-03-01T10:00:00.000Z",');
    expect(settings.brakeZero).toBeNull();
    expect(settings.slots).toHaveLength(10);
    expect(settings.slots[2]).toMatchObject({ slot: 3, curve: null });
    expect(settings.slots[3]!.curve).toMatchObject({ brake: expect.any(Array) as unknown });
    expect(settings.failedReads).toEqual([
      "read_brake_zero: Brake zero not supported by this pedal's firmware",
      'read_input_response: read_input_response is not available in this version yet',
      'read_curve {"slot":3}: Incomplete read: 4 bytes',
    ]);
    expect(snapshot.uid).toBe(await invoke('read_device_uid'));
  });

  it('takes nothing personal into any part, and offers no pedal part without an identifier', async () => {
    localStorage.setItem('vkt_error_logs', JSON.stringify([{ timestamp: '2026-03-01T00:00:00Z', level: 'info', message: '[Save] Saved /home/ana/wet.vkt' }]));
    const { pedal } = installPedalHost(undefined, (request) =>
      request.cmd === 'support_system_log'
        ? { ok: { text: 'opened /home/ana/.local for ana\n', shortened: false, home: '/home/ana', user: 'ana', os: 'linux', osVersion: '12.0' } }
        : undefined,
    );
    pedal.names.set(4, 'ana');
    const collection = await collectDiagnostics({ appVersion: '1.2.3', firmwareVersion: '1.2.0', connected: true });
    expect(collection.systemLog).toBe('opened ~/.local for <user>\n');
    expect(collection.frontendLog).toContain('[Save] Saved ~/wet.vkt');
    expect(collection.pedal!.supportCode).toMatch(/^[0-9A-F]{4}(-[0-9A-F]{4}){3}$/);
    expect(collection.pedal!.settings).toContain('"name": "<user>"');
    expect(collection.versions).toEqual({ appVersion: '1.2.3', buildKind: 'customer', os: 'linux', osVersion: '12.0', firmwareVersion: '1.2.0' });

    pedal.failures.set('read_device_uid', 'HID read error: gone');
    const without = await collectDiagnostics({ appVersion: '1.2.3', firmwareVersion: '1.2.0', connected: true });
    expect([without.pedal, without.pedalUnreadable]).toEqual([null, true]);
    installFakeHost((request) =>
      request.cmd === 'support_system_log' ? { ok: { text: '', shortened: false, home: null, user: null, os: 'linux', osVersion: '12.0' } } : { error: 'no pedal' },
    );
    const disconnected = await collectDiagnostics({ appVersion: '1.2.3', firmwareVersion: '1.2.0', connected: false });
    expect([disconnected.pedal, disconnected.pedalUnreadable, disconnected.versions.firmwareVersion]).toEqual([null, false, null]);
  });
});
