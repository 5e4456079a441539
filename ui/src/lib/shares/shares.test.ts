import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { installFakeHost, sent, type Reply } from '../../test/fakeHost';
import { isShareCode, normalizeShareCode, SHARE_CODE_ALPHABET } from './code';
import { minutesToWait, openFailureText, shareFailure, shareFailureText } from './failure';
import { rememberedShares, type RememberedShare } from './remembered';
import { isCreateAnswer, isCurveShareContent, nameProblem, openedShare } from './rules';
import { createShare, deleteShare, openShare } from './service';

const linear = Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));
const created = { code: 'S-ABCD-EFGH', deleteKey: 'k'.repeat(32), expires: '2026-09-01T00:00:00.000Z' };

describe('share codes typed by a person', () => {
  it.each([
    ['s-abcd-efgh', 'S-ABCD-EFGH'],
    ['S ABCD EFGH', 'S-ABCD-EFGH'],
    ['sabcdefgh', 'S-ABCD-EFGH'],
    ['ABCDEFGH', 'S-ABCD-EFGH'],
    ['  abcd-efgh ', 'S-ABCD-EFGH'],
    ['S-23 45-67 89', 'S-2345-6789'],
    // A code that starts with S keeps it as its first character unless nine remain.
    ['SSSS-2345', 'S-SSSS-2345'],
    ['S-ABCD-EFG1', null],
    ['S-ABCD-EFGO', null],
    ['ABCD-EFG', null],
    ['ABCD-EFGHJ', null],
    ['', null],
    ['S-ÄBCD-EFGH', null],
  ])('%j is %j', (typed, code) => {
    expect(normalizeShareCode(typed)).toBe(code);
    if (code) expect(isShareCode(code)).toBe(true);
  });

  it('sends only the exact form', () => {
    expect(isShareCode('s-abcd-efgh')).toBe(false);
    expect(isShareCode('S-ABCDEFGH')).toBe(false);
  });
});

describe('share names', () => {
  it.each([
    { name: 'x'.repeat(40), problem: null },
    { name: `  ${'é'.repeat(40)}  `, problem: null },
    { name: '🏎'.repeat(40), problem: null },
    { name: 'x'.repeat(41), problem: 'The name is over 40 characters' },
    { name: '   ', problem: 'The name is empty' },
    { name: 'Wet\nTrack', problem: 'The name must be one line of plain text' },
    { name: 'Wet\u2028Track', problem: 'The name must be one line of plain text' },
    { name: 'Wet\u0085Track', problem: 'The name must be one line of plain text' },
    { name: 42, problem: 'The name must be text' },
  ])('$name: $problem', ({ name, problem }) => expect(nameProblem(name)).toBe(problem));
});

describe("the server's answers", () => {
  it.each([
    { answer: created, ok: true },
    { answer: { ...created, code: 's-abcd-efgh' }, ok: false },
    { answer: { ...created, deleteKey: 'short' }, ok: false },
    { answer: { ...created, deleteKey: 'has spaces in it here' }, ok: false },
    { answer: { ...created, expires: '2026-09-01 00:00:00' }, ok: false },
    { answer: { ...created, expires: '2026-09-01T00:00:00+02:00' }, ok: false },
    { answer: null, ok: false },
  ])('a create answer $answer is accepted: $ok', ({ answer, ok }) => expect(isCreateAnswer(answer)).toBe(ok));

  it.each([
    { content: { curves: { brake: linear } }, ok: true },
    { content: { curves: { clutch: linear, brake: linear, throttle: linear } }, ok: true },
    { content: { curves: {} }, ok: false },
    { content: { curves: { brake: linear.slice(1) } }, ok: false },
    { content: { curves: { brake: [...linear.slice(1), 65536] } }, ok: false },
    { content: { curves: { brake: linear }, calibration: {} }, ok: false },
    { content: [linear], ok: false },
  ])('curve content $content is accepted: $ok', ({ content, ok }) => expect(isCurveShareContent(content)).toBe(ok));

  const profileAnswer = { code: 'S-ABCD-EFGH', kind: 'profile', name: 'Rain', sharedAt: '2026-03-01T10:00:00.123Z', content: { curves: { brake: linear } } };
  const setupAnswer = { code: 'S-ABCD-EFGH', kind: 'mechanical-setup', name: 'Stiff', sharedAt: '2026-03-01T10:00:00Z', pedal: 'brake', content: { springs: 2 } };
  it.each([
    { name: 'curves', answer: profileAnswer, ok: true },
    { name: 'a setup', answer: setupAnswer, ok: true },
    { name: 'a setup with its model', answer: { ...setupAnswer, modelVersion: 'm7' }, ok: true },
    { name: 'a setup of an unknown pedal', answer: { ...setupAnswer, pedal: 'shifter' }, ok: false },
    { name: 'a setup with a long model version', answer: { ...setupAnswer, modelVersion: 'm'.repeat(65) }, ok: false },
    { name: 'a setup without content', answer: { ...setupAnswer, content: 'x' }, ok: false },
    { name: 'an unknown kind', answer: { ...profileAnswer, kind: 'firmware' }, ok: false },
    { name: 'a name of two lines', answer: { ...profileAnswer, name: 'a\nb' }, ok: false },
    { name: 'a local time', answer: { ...profileAnswer, sharedAt: '2026-03-01T10:00:00' }, ok: false },
    { name: 'a code in lower case', answer: { ...profileAnswer, code: 's-abcd-efgh' }, ok: false },
    { name: 'curves with a short curve', answer: { ...profileAnswer, content: { curves: { brake: [1, 2] } } }, ok: false },
  ])('an open answer with $name is accepted: $ok', ({ answer, ok }) => expect(openedShare(answer) !== null).toBe(ok));
});

describe('failure texts', () => {
  it.each([
    { retryAfter: 61, text: 'Too many shares from this computer. Try again in 2 minutes.' },
    { retryAfter: 30, text: 'Too many shares from this computer. Try again in 1 minute.' },
    { retryAfter: 0, text: 'Too many shares from this computer. Try again in 1 minute.' },
    { retryAfter: null, text: 'Too many shares from this computer. Try again in 1 minute.' },
    { retryAfter: 300, text: 'Too many shares from this computer. Try again in 5 minutes.' },
  ])('a rate limit of $retryAfter s', ({ retryAfter, text }) =>
    expect(shareFailureText({ kind: 'rateLimited', message: 'Too many requests', retryAfter })).toBe(text),
  );

  it.each([
    { failure: { kind: 'notFound', message: "That isn't a share code.", retryAfter: null }, text: "That isn't a share code." },
    { failure: { kind: 'notFound', message: "This code doesn't exist or has expired", retryAfter: null }, text: "This code doesn't exist or has expired." },
    { failure: { kind: 'rateLimited', message: 'x', retryAfter: 3600 }, text: 'Too many codes from this computer. Try again in 60 minutes.' },
    { failure: { kind: 'failed', message: 'no connection to the server', retryAfter: null }, text: "Couldn't open the code: no connection to the server." },
    { failure: { kind: 'refused', message: 'the server answered 400', retryAfter: null }, text: "Couldn't open the code: the server answered 400." },
  ] as const)('opening: $text', ({ failure, text }) => expect(openFailureText(failure)).toBe(text));

  it('takes any other error as a failure with its text', () => {
    expect(shareFailure('The desktop host is not available')).toEqual({ kind: 'failed', message: 'The desktop host is not available', retryAfter: null });
    expect(shareFailure({ kind: 'odd', message: 'x' }).kind).toBe('failed');
    expect(shareFailureText(shareFailure('no answer within 15 s'))).toBe("Couldn't share: no answer within 15 s. Try again later, or export a file.");
  });

  it('waits at least a minute', () => expect([minutesToWait(1, 60), minutesToWait(120, 60), minutesToWait(null, 3600)]).toEqual(['1 minute', '2 minutes', '60 minutes']));
});

describe('sharing through the core', () => {
  let answer: (request: Record<string, unknown>) => Reply;
  let postMessage: ReturnType<typeof installFakeHost>;
  beforeEach(() => {
    localStorage.clear();
    answer = () => ({ ok: created });
    postMessage = installFakeHost((request) => answer(request));
  });
  afterEach(() => localStorage.clear());

  it('refuses a bad name before any request', async () => {
    const outcome = await createShare({ kind: 'profile', pedal: null, name: 'x'.repeat(41), content: {} });
    expect(outcome).toEqual({ failure: { kind: 'refused', message: 'The name is over 40 characters', retryAfter: null } });
    expect(postMessage).not.toHaveBeenCalled();
  });

  it('sends the trimmed name and remembers the code at the front', async () => {
    const content = { curves: { brake: linear } };
    const now = new Date('2026-03-01T10:00:00.000Z');
    const outcome = await createShare({ kind: 'profile', pedal: null, name: ' Rain ', content }, now);
    expect(sent(postMessage)).toEqual([{ cmd: 'share_create', args: { kind: 'profile', pedal: null, name: 'Rain', content } }]);
    const share: RememberedShare = { ...created, name: 'Rain', kind: 'profile', sharedAt: now.toISOString() };
    expect(outcome).toEqual({ ok: share });
    expect(rememberedShares.read()).toEqual([share]);
  });

  it('remembers nothing when the answer is not a share', async () => {
    answer = () => ({ ok: { ...created, deleteKey: '' } });
    const outcome = await createShare({ kind: 'profile', pedal: null, name: 'Rain', content: {} });
    expect(outcome).toEqual({ failure: { kind: 'failed', message: "the server's answer isn't a share", retryAfter: null } });
    expect(rememberedShares.read()).toEqual([]);
  });

  it('passes on the rate limit with its wait', async () => {
    answer = () => ({ error: { kind: 'rateLimited', message: 'Too many requests', retryAfter: 300 } });
    const outcome = await createShare({ kind: 'mechanical-setup', pedal: 'brake', name: 'Stiff', content: {} });
    expect('failure' in outcome && shareFailureText(outcome.failure)).toBe('Too many shares from this computer. Try again in 5 minutes.');
  });

  it('keeps 50 codes, newest first and each once, and drops entries it cannot use', async () => {
    const old = Array.from({ length: 50 }, (_, i) => ({
      ...created,
      code: `S-AAAA-AA${SHARE_CODE_ALPHABET[i % 31]}${SHARE_CODE_ALPHABET[Math.floor(i / 31)]}`,
      name: `n${i}`,
      kind: 'profile',
      sharedAt: '2026-01-01T00:00:00Z',
    }));
    localStorage.setItem('vktSharedCodes', JSON.stringify([...old, { code: 'S-BAD', deleteKey: 'x' }, { ...created, kind: 'firmware' }]));
    expect(rememberedShares.read()).toHaveLength(50);
    answer = () => ({ ok: { ...created, code: old[3]!.code } });
    await createShare({ kind: 'profile', pedal: null, name: 'Again', content: {} });
    const list = rememberedShares.read();
    expect(list).toHaveLength(50);
    expect(list[0]).toMatchObject({ code: old[3]!.code, name: 'Again' });
    expect(list.filter((entry) => entry.code === old[3]!.code)).toHaveLength(1);
  });

  it('opens what was typed in its normal form, and refuses a non-code without a request', async () => {
    answer = () => ({ ok: { code: 'S-ABCD-EFGH', kind: 'profile', name: 'Rain', sharedAt: '2026-03-01T10:00:00Z', content: { curves: { brake: linear } } } });
    expect(await openShare('abcd efgh')).toMatchObject({ ok: { kind: 'profile', name: 'Rain' } });
    expect(sent(postMessage)).toEqual([{ cmd: 'share_open', args: { code: 'S-ABCD-EFGH' } }]);
    expect(await openShare('S-ABCD-EFG1')).toEqual({ failure: { kind: 'notFound', message: "That isn't a share code.", retryAfter: null } });
    expect(postMessage).toHaveBeenCalledTimes(1);
    answer = () => ({ ok: { code: 'S-ABCD-EFGH', kind: 'profile' } });
    expect(await openShare('S-ABCD-EFGH')).toEqual({
      failure: { kind: 'failed', message: "what the server sent for this code isn't a valid share", retryAfter: null },
    });
  });

  it('forgets a deleted code, and keeps it when the delete failed', async () => {
    const share: RememberedShare = { ...created, name: 'Rain', kind: 'profile', sharedAt: '2026-01-01T00:00:00Z' };
    rememberedShares.add(share);
    answer = () => ({ error: { kind: 'failed', message: 'no connection to the server', retryAfter: null } });
    expect(await deleteShare(share)).toEqual({ failure: { kind: 'failed', message: 'no connection to the server', retryAfter: null } });
    expect(rememberedShares.read()).toEqual([share]);
    answer = () => ({ ok: null });
    expect(await deleteShare(share)).toEqual({ ok: null });
    expect(sent(postMessage).at(-1)).toEqual({ cmd: 'share_delete', args: { code: share.code, deleteKey: share.deleteKey } });
    expect(rememberedShares.read()).toEqual([]);
  });
});
