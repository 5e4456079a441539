// What the interface accepts as a share's name, and as the server's answers: the server is trusted for
// nothing it sends, so an answer of the wrong shape is a failure rather than something half shown.
import type { ShareKind } from '../../bridge';
import { CURVE_POINTS, OUTPUT_MAX } from '../curves';
import { CHANNEL_KEYS, type ChannelKey } from '../profileFile';
import { isShareCode } from './code';

export const SHARE_KINDS: readonly ShareKind[] = ['profile', 'mechanical-setup'];
export const SHARE_PEDALS = ['brake', 'clutch', 'throttle'] as const;
export type SharePedal = (typeof SHARE_PEDALS)[number];

export const NAME_MAX = 40;
const MODEL_VERSION_MAX = 64;

export const KIND_LABELS: Record<ShareKind, string> = { profile: 'Curves', 'mechanical-setup': 'Mechanical Setup' };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const codePoints = (text: string) => [...text].length;

// Keeps whole characters from the start, so that a long name is cut rather than refused.
export function cutToCodePoints(text: string, most = NAME_MAX): string {
  return [...text].slice(0, most).join('');
}

// Line breaks, other control characters and the Unicode line and paragraph separators.
// eslint-disable-next-line no-control-regex -- control characters are what this finds
const NOT_PLAIN = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

// Why a name can't be a share's name, or null.
export function nameProblem(name: unknown): string | null {
  if (typeof name !== 'string') return 'The name must be text';
  const trimmed = name.trim();
  if (trimmed === '') return 'The name is empty';
  if (codePoints(trimmed) > NAME_MAX) return `The name is over ${NAME_MAX} characters`;
  if (NOT_PLAIN.test(trimmed)) return 'The name must be one line of plain text';
  return null;
}

// "2026-03-01T10:00:00Z" or with milliseconds: the server's times are always UTC.
const UTC_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?Z$/;

export function isUtcTime(value: unknown): value is string {
  return typeof value === 'string' && UTC_TIME.test(value) && !Number.isNaN(Date.parse(value));
}

const isCurve = (value: unknown) =>
  Array.isArray(value) &&
  value.length === CURVE_POINTS &&
  value.every((point) => typeof point === 'number' && Number.isInteger(point) && point >= 0 && point <= OUTPUT_MAX);

export type CurveShareContent = { curves: Partial<Record<ChannelKey, number[]>> };

export function isCurveShareContent(value: unknown): value is CurveShareContent {
  if (!isObject(value) || Object.keys(value).length !== 1 || !isObject(value.curves)) return false;
  const curves = value.curves;
  const given = CHANNEL_KEYS.filter((key) => curves[key] !== undefined);
  return given.length > 0 && given.every((key) => isCurve(curves[key]));
}

export interface ShareCreatedAnswer {
  code: string;
  deleteKey: string;
  expires: string;
}

export const isDeleteKey = (value: unknown): value is string => typeof value === 'string' && /^[A-Za-z0-9_-]{16,128}$/.test(value);

export function isCreateAnswer(value: unknown): value is ShareCreatedAnswer {
  return isObject(value) && isShareCode(value.code) && isDeleteKey(value.deleteKey) && isUtcTime(value.expires);
}

export type OpenedShare =
  | { kind: 'profile'; code: string; name: string; sharedAt: string; content: CurveShareContent }
  | {
      kind: 'mechanical-setup';
      code: string;
      name: string;
      sharedAt: string;
      pedal: SharePedal;
      content: Record<string, unknown>;
      modelVersion?: string;
    };

// The opened share when the server's answer holds one, else null.
export function openedShare(value: unknown): OpenedShare | null {
  if (!isObject(value) || !isShareCode(value.code) || nameProblem(value.name) !== null || !isUtcTime(value.sharedAt)) return null;
  const { code, sharedAt } = value;
  const name = (value.name as string).trim();
  if (value.kind === 'profile') {
    return isCurveShareContent(value.content) ? { kind: 'profile', code, name, sharedAt, content: value.content } : null;
  }
  if (value.kind === 'mechanical-setup') {
    const pedal = SHARE_PEDALS.find((candidate) => candidate === value.pedal);
    const { modelVersion } = value;
    if (!pedal || !isObject(value.content)) return null;
    if (modelVersion !== undefined && (typeof modelVersion !== 'string' || modelVersion.length > MODEL_VERSION_MAX)) return null;
    return { kind: 'mechanical-setup', code, name, sharedAt, pedal, content: value.content, ...(modelVersion !== undefined && { modelVersion }) };
  }
  return null;
}
