import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { parseIsoTime } from '../isoTime';
import { NoticeBoard, FIRST_FETCH_MS, FETCH_EVERY_MS } from './board';
import { checkNotice, validNotices, type Notice } from './check';
import { chooseNotices, nextChoiceDelay, type NoticeContext } from './choose';
import { closedNotices, dismissNotice, forgetClosedThisRun } from './dismissed';

const DAY = 86400000;
const base = {
  id: 'n-1',
  level: 'info',
  title: 'Hello',
  text: 'A notice',
  start: '2026-03-01T00:00:00Z',
  end: '2026-03-31T00:00:00Z',
};
const problemOf = (raw: unknown) => {
  const checked = checkNotice(raw);
  return 'problem' in checked ? checked.problem : (checked.actionProblem ?? null);
};

describe('ISO-8601 times', () => {
  it.each([
    ['2026-03-01T10:20:30Z', Date.UTC(2026, 2, 1, 10, 20, 30)],
    ['2026-03-01T10:20Z', Date.UTC(2026, 2, 1, 10, 20)],
    ['2026-03-01T10:20:30.5+01:30', Date.UTC(2026, 2, 1, 8, 50, 30, 500)],
    ['2026-03-01T10:20:30.123456789-05:00', Date.UTC(2026, 2, 1, 15, 20, 30, 123)],
    ['2024-02-29T00:00:00Z', Date.UTC(2024, 1, 29)],
    ['2026-02-29T00:00:00Z', null],
    ['2026-03-01T10:20:30', null],
    ['2026-03-01 10:20:30Z', null],
    ['2026-03-01T10:20:30.1234567890Z', null],
    ['2026-13-01T10:20:30Z', null],
    ['2026-03-01T24:00:00Z', null],
    ['2026-03-01', null],
  ])('%j is %j', (text, ms) => expect(parseIsoTime(text)).toBe(ms));
});

describe('checking a notice', () => {
  it.each([
    { raw: base, problem: null },
    { raw: 'hello', problem: "isn't an object" },
    { raw: [base], problem: "isn't an object" },
    { raw: { ...base, id: '' }, problem: 'id must be 1 to 64 letters, digits, dots, dashes or underscores' },
    { raw: { ...base, id: 'x'.repeat(65) }, problem: 'id must be 1 to 64 letters, digits, dots, dashes or underscores' },
    { raw: { ...base, id: 'a b' }, problem: 'id must be 1 to 64 letters, digits, dots, dashes or underscores' },
    { raw: { ...base, level: 'urgent' }, problem: 'notice n-1: level "urgent" isn\'t info, warning, important' },
    { raw: { ...base, title: '  ' }, problem: 'notice n-1: title must be 1 to 80 characters' },
    { raw: { ...base, title: 'é'.repeat(80) }, problem: null },
    { raw: { ...base, title: 'x'.repeat(81) }, problem: 'notice n-1: title must be 1 to 80 characters' },
    { raw: { ...base, text: 'x'.repeat(601) }, problem: 'notice n-1: text must be 1 to 600 characters' },
    { raw: { ...base, start: '2026-03-01T00:00:00' }, problem: "notice n-1: start isn't an ISO-8601 time with a time zone" },
    { raw: { ...base, end: 1774915200000 }, problem: "notice n-1: end isn't an ISO-8601 time with a time zone" },
    { raw: { ...base, end: base.start }, problem: 'notice n-1: end is not after start' },
    { raw: { ...base, end: '2026-05-30T00:00:00Z' }, problem: null },
    { raw: { ...base, end: '2026-05-31T00:00:00Z' }, problem: 'notice n-1: end is more than 90 days after start' },
    { raw: { ...base, end: '2026-05-30T00:00:00.001Z' }, problem: 'notice n-1: end is more than 90 days after start' },
    { raw: { ...base, targets: [] }, problem: "notice n-1: targets isn't an object" },
    { raw: { ...base, targets: { region: 'eu' } }, problem: 'notice n-1: targets has an unknown target "region"' },
    { raw: { ...base, targets: { app: '1.2' } }, problem: "notice n-1: targets.app isn't an object" },
    { raw: { ...base, targets: { app: { min: '1.2', exact: '1' } } }, problem: 'notice n-1: targets.app has an unknown field "exact"' },
    { raw: { ...base, targets: { firmware: { max: '1.2.3.4' } } }, problem: "notice n-1: targets.firmware.max isn't a version" },
    { raw: { ...base, targets: { app: { min: '123456' } } }, problem: "notice n-1: targets.app.min isn't a version" },
    { raw: { ...base, targets: { app: { min: 'v1.2' } } }, problem: "notice n-1: targets.app.min isn't a version" },
    { raw: { ...base, targets: { app: { min: '1.10', max: '1.9.9' } } }, problem: 'notice n-1: targets.app.min is above targets.app.max' },
    { raw: { ...base, targets: { app: { min: '1.2', max: '1.2.0' } } }, problem: null },
    { raw: { ...base, targets: { os: [] } }, problem: "notice n-1: targets.os isn't a list of windows, macos, linux" },
    { raw: { ...base, targets: { os: 'linux' } }, problem: "notice n-1: targets.os isn't a list of windows, macos, linux" },
    { raw: { ...base, targets: { os: ['linux', 'bsd'] } }, problem: 'notice n-1: targets.os has an unknown value "bsd"' },
    { raw: { ...base, targets: { builds: ['beta'] } }, problem: 'notice n-1: targets.builds has an unknown value "beta"' },
    { raw: { ...base, action: 'go' }, problem: "notice n-1: action isn't an object" },
    { raw: { ...base, action: { kind: 'download', label: 'Get' } }, problem: 'notice n-1: action kind "download" isn\'t allowed' },
    { raw: { ...base, action: { kind: 'firmware', label: 'x'.repeat(31) } }, problem: 'notice n-1: action label must be 1 to 30 characters' },
    { raw: { ...base, action: { kind: 'firmware', label: 'Go', url: 'https://vektorik.com' } }, problem: 'notice n-1: action firmware takes no url' },
    { raw: { ...base, action: { kind: 'link', label: 'Read', url: 'https://shop.vektorik.com/news?id=1' } }, problem: null },
    ...[
      'http://vektorik.com/news',
      'https://vektorik.com.evil.example/news',
      'https://evilvektorik.com/',
      'https://user:pw@vektorik.com/',
      'https://vektorik.com:8443/',
      'https://vektorik.com:443/',
      'javascript:alert(1)',
      `https://vektorik.com/${'x'.repeat(500)}`,
    ].map((url) => ({ raw: { ...base, action: { kind: 'link', label: 'Read', url } }, problem: "notice n-1: action link isn't an https link on vektorik.com" })),
  ])('$raw.id: $problem', ({ raw, problem }) => expect(problemOf(raw)).toBe(problem));

  it('leaves out broken notices and shows one with a broken button without it, logging each', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const kept = validNotices([{ ...base, level: 'loud' }, { ...base, id: 'n-2', action: { kind: 'link', label: 'x', url: 'http://a' } }, { ...base, id: 'n-3' }]);
    expect(kept.map((notice) => [notice.id, notice.action])).toEqual([
      ['n-2', undefined],
      ['n-3', undefined],
    ]);
    expect(warn.mock.calls.map((call) => call.join(' '))).toEqual([
      '[Notices] Left out: notice n-1: level "loud" isn\'t info, warning, important',
      "[Notices] Shown without its button: notice n-2: action link isn't an https link on vektorik.com",
    ]);
  });
});

describe('choosing the notices to show', () => {
  const notice = (id: string, fields: Partial<typeof base> & { targets?: object } = {}): Notice => {
    const checked = checkNotice({ ...base, id, ...fields });
    if (!('notice' in checked)) throw new Error(checked.problem);
    return checked.notice;
  };
  const context = (fields: Partial<NoticeContext> = {}): NoticeContext => ({
    now: Date.UTC(2026, 2, 10),
    appVersion: '1.2.3',
    firmwareVersion: '1.2.0',
    os: 'linux',
    closed: new Set(),
    ...fields,
  });
  const ids = (notices: Notice[]) => notices.map((n) => n.id);

  it('puts important first, then warnings, newest start first, then by id; three at most', () => {
    const all = [
      notice('info-1', { level: 'info' }),
      notice('imp-old', { level: 'important', start: '2026-03-01T00:00:00Z' }),
      notice('warn-1', { level: 'warning' }),
      notice('imp-new', { level: 'important', start: '2026-03-05T00:00:00Z' }),
    ];
    expect(ids(chooseNotices(all, context()))).toEqual(['imp-new', 'imp-old', 'warn-1']);
    const same = [notice('b'), notice('a'), notice('c', { start: '2026-02-28T00:00:00Z' })];
    expect(ids(chooseNotices(same, context()))).toEqual(['a', 'b', 'c']);
  });

  it.each([
    { name: 'no targets', targets: undefined, fields: {}, shown: true },
    { name: 'an app range holding the app', targets: { app: { min: '1.2', max: '1.2.3' } }, fields: {}, shown: true },
    { name: 'an app above the range', targets: { app: { max: '1.2.2' } }, fields: {}, shown: false },
    { name: 'a beta app in the range', targets: { app: { min: '1.2.3' } }, fields: { appVersion: 'v1.2.3-beta.2' }, shown: true },
    { name: 'an app version not yet known', targets: { app: { min: '1.0' } }, fields: { appVersion: null }, shown: false },
    { name: 'a firmware range holding the pedal', targets: { firmware: { max: '1.4.0' } }, fields: {}, shown: true },
    { name: 'no pedal connected', targets: { firmware: { max: '1.4.0' } }, fields: { firmwareVersion: null }, shown: false },
    { name: 'a newer pedal', targets: { firmware: { max: '1.1' } }, fields: {}, shown: false },
    { name: 'this system', targets: { os: ['windows', 'linux'] }, fields: {}, shown: true },
    { name: 'Linux only on Windows', targets: { os: ['linux'] }, fields: { os: 'windows' }, shown: false },
    { name: 'Linux only on an unknown system', targets: { os: ['linux'] }, fields: { os: null }, shown: false },
    { name: 'customer builds', targets: { builds: ['customer'] }, fields: {}, shown: true },
    { name: 'standalone builds only', targets: { builds: ['standalone'] }, fields: {}, shown: false },
  ])('targets: $name', ({ targets, fields, shown }) => {
    expect(chooseNotices([notice('t', { targets })], context(fields))).toHaveLength(shown ? 1 : 0);
  });

  it('drops ended and closed notices, and chooses again a second after the first shown one ends', () => {
    const now = Date.UTC(2026, 2, 10);
    const all = [notice('ended', { end: '2026-03-10T00:00:00Z' }), notice('closed'), notice('soon', { end: '2026-03-10T00:00:05Z' }), notice('later')];
    const shown = chooseNotices(all, context({ now, closed: new Set(['closed']) }));
    expect(ids(shown)).toEqual(['later', 'soon']);
    expect(nextChoiceDelay(shown, now)).toBe(6000);
    expect(nextChoiceDelay([notice('far', { start: '2026-03-01T00:00:00Z', end: '2026-05-29T00:00:00Z' })], now)).toBe(2147483647);
    expect(nextChoiceDelay([], now)).toBeNull();
  });
});

describe('closed notices', () => {
  beforeEach(() => {
    localStorage.clear();
    forgetClosedThisRun();
  });
  afterEach(() => localStorage.clear());
  const now = Date.UTC(2026, 2, 10);

  it('remember a closed warning across a restart, and an important one only until then', () => {
    dismissNotice({ id: 'w', level: 'warning', end: '2026-03-31T00:00:00Z' }, now);
    dismissNotice({ id: 'i', level: 'important', end: '2026-03-31T00:00:00Z' }, now);
    expect(closedNotices(now)).toEqual(new Set(['w', 'i']));
    forgetClosedThisRun();
    expect(closedNotices(now)).toEqual(new Set(['w']));
    expect(JSON.parse(localStorage.getItem('vkt_dismissed_notices')!)).toEqual({ w: '2026-03-31T00:00:00Z' });
  });

  it('drop an entry 30 days after its notice ended, and entries that are not times', () => {
    localStorage.setItem('vkt_dismissed_notices', JSON.stringify({ old: '2026-02-07T00:00:00Z', recent: '2026-02-09T00:00:00Z', odd: 12 }));
    expect(closedNotices(now)).toEqual(new Set(['recent']));
    localStorage.setItem('vkt_dismissed_notices', '{not json');
    expect(closedNotices(now)).toEqual(new Set());
  });

  it('hide a notice for this run when it cannot be stored', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota exceeded');
    });
    dismissNotice({ id: 'w', level: 'warning', end: '2026-03-31T00:00:00Z' }, now);
    expect(closedNotices(now)).toEqual(new Set(['w']));
    expect(warn).toHaveBeenCalledWith("[Notices] Couldn't remember a closed notice:", 'quota exceeded');
  });
});

describe('the notice board', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.UTC(2026, 2, 10) });
    localStorage.clear();
    forgetClosedThisRun();
  });
  afterEach(() => {
    vi.useRealTimers();
    localStorage.clear();
  });

  it('fetches 2 s after it starts and every 6 hours, and shows nothing after a failed fetch', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fetchNotices = vi.fn(async () => [base]);
    const board = new NoticeBoard({ hasServer: async () => true, fetchNotices });
    board.start();
    await vi.advanceTimersByTimeAsync(FIRST_FETCH_MS - 1);
    expect(fetchNotices).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(board.getSnapshot().map((n) => n.id)).toEqual(['n-1']);
    fetchNotices.mockRejectedValueOnce('Notices from https://x: the answer isn\'t JSON');
    await vi.advanceTimersByTimeAsync(FETCH_EVERY_MS);
    expect(fetchNotices).toHaveBeenCalledTimes(2);
    expect(board.getSnapshot()).toEqual([]);
    expect(warn).toHaveBeenCalledWith('[Notices] None shown:', "Notices from https://x: the answer isn't JSON");
    board.stop();
  });

  it('asks nothing without a server, and hides a closed notice at once', async () => {
    const fetchNotices = vi.fn(async () => [base, { ...base, id: 'n-2', level: 'warning' }]);
    const quiet = new NoticeBoard({ hasServer: async () => false, fetchNotices });
    quiet.start();
    await vi.advanceTimersByTimeAsync(FIRST_FETCH_MS);
    expect(fetchNotices).not.toHaveBeenCalled();
    quiet.stop();

    const board = new NoticeBoard({ hasServer: async () => true, fetchNotices });
    board.start();
    await vi.advanceTimersByTimeAsync(FIRST_FETCH_MS);
    expect(board.getSnapshot().map((n) => n.id)).toEqual(['n-2', 'n-1']);
    board.close(board.getSnapshot()[0]!);
    expect(board.getSnapshot().map((n) => n.id)).toEqual(['n-1']);
    board.stop();
  });

  it('lets an ended notice go without a new fetch, and follows the pedal', async () => {
    const ending = { ...base, id: 'ending', end: new Date(Date.now() + 10 * 1000).toISOString() };
    const forOldPedals = { ...base, id: 'old-pedals', targets: { firmware: { max: '1.1' } } };
    const board = new NoticeBoard({ hasServer: async () => true, fetchNotices: async () => [ending, forOldPedals] });
    board.setContext({ appVersion: '1.2.3', firmwareVersion: '1.0.0', os: 'linux' });
    board.start();
    await vi.advanceTimersByTimeAsync(FIRST_FETCH_MS);
    expect(board.getSnapshot().map((n) => n.id)).toEqual(['ending', 'old-pedals']);
    await vi.advanceTimersByTimeAsync(9 * 1000);
    expect(board.getSnapshot().map((n) => n.id)).toEqual(['old-pedals']);
    board.setContext({ appVersion: '1.2.3', firmwareVersion: '1.2.0', os: 'linux' });
    expect(board.getSnapshot()).toEqual([]);
    board.stop();
  });

  it('keeps to 90 days: a notice running exactly 90 days is shown, one of 91 is not', () => {
    expect(problemOf({ ...base, end: new Date(Date.parse(base.start) + 90 * DAY).toISOString() })).toBeNull();
    expect(problemOf({ ...base, end: new Date(Date.parse(base.start) + 91 * DAY).toISOString() })).toBe('notice n-1: end is more than 90 days after start');
  });
});
