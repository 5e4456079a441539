// The strict check of each notice the maker publishes. A notice that breaks a rule is left out; one whose
// only problem is its button is shown without it. Each problem reads as the log line names it.
import { parseIsoTime } from '../isoTime';

export const NOTICE_LEVELS = ['info', 'warning', 'important'] as const;
export type NoticeLevel = (typeof NOTICE_LEVELS)[number];
export const OS_VALUES = ['windows', 'macos', 'linux'] as const;
export const BUILD_VALUES = ['customer', 'standalone'] as const;
const ACTION_KINDS = ['firmware', 'appUpdate', 'link'] as const;
// Links in notices may lead only to the maker's own sites (and their subdomains).
export const MAKER_DOMAINS = ['vektorik.com'];

const ID_MAX = 64;
const TITLE_MAX = 80;
const TEXT_MAX = 600;
const LABEL_MAX = 30;
const URL_MAX = 500;
const DAYS_MAX = 90;
const DAY_MS = 86400000;

export interface VersionRange {
  min?: string;
  max?: string;
}

export interface NoticeTargets {
  app?: VersionRange;
  firmware?: VersionRange;
  os?: string[];
  builds?: string[];
}

export type NoticeAction = { kind: 'firmware' | 'appUpdate'; label: string } | { kind: 'link'; label: string; url: string };

export interface Notice {
  id: string;
  level: NoticeLevel;
  title: string;
  text: string;
  start: string;
  end: string;
  startMs: number;
  endMs: number;
  targets?: NoticeTargets;
  action?: NoticeAction;
}

export type Checked = { notice: Notice; actionProblem?: string } | { problem: string };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const codePoints = (text: string) => [...text].length;
const isText = (value: unknown, most: number): value is string =>
  typeof value === 'string' && value.trim() !== '' && codePoints(value) <= most;

// One to three numbers of up to five digits: "2", "1.4", "1.4.10".
const TARGET_VERSION = /^\d{1,5}(\.\d{1,5}){0,2}$/;

export function versionNumbers(version: string): number[] {
  const numbers = version.split('.').map(Number);
  while (numbers.length < 3) numbers.push(0);
  return numbers;
}

export function compareNumbers(a: number[], b: number[]): number {
  for (let index = 0; index < 3; index++) {
    const difference = a[index]! - b[index]!;
    if (difference !== 0) return difference;
  }
  return 0;
}

function rangeProblem(name: string, range: unknown): string | null {
  if (!isObject(range)) return `targets.${name} isn't an object`;
  for (const field of Object.keys(range)) {
    if (field !== 'min' && field !== 'max') return `targets.${name} has an unknown field "${field}"`;
  }
  for (const field of ['min', 'max'] as const) {
    const value = range[field];
    if (value !== undefined && (typeof value !== 'string' || !TARGET_VERSION.test(value))) return `targets.${name}.${field} isn't a version`;
  }
  if (typeof range.min === 'string' && typeof range.max === 'string' && compareNumbers(versionNumbers(range.min), versionNumbers(range.max)) > 0) {
    return `targets.${name}.min is above targets.${name}.max`;
  }
  return null;
}

function listProblem(name: string, list: unknown, allowed: readonly string[]): string | null {
  if (!Array.isArray(list) || list.length === 0 || !list.every((value) => typeof value === 'string')) {
    return `targets.${name} isn't a list of ${allowed.join(', ')}`;
  }
  const unknown = list.find((value) => !allowed.includes(value));
  return unknown === undefined ? null : `targets.${name} has an unknown value "${unknown}"`;
}

function targetsProblem(targets: unknown): string | null {
  if (!isObject(targets)) return "targets isn't an object";
  for (const [name, value] of Object.entries(targets)) {
    let problem: string | null;
    if (name === 'app' || name === 'firmware') problem = rangeProblem(name, value);
    else if (name === 'os') problem = listProblem(name, value, OS_VALUES);
    else if (name === 'builds') problem = listProblem(name, value, BUILD_VALUES);
    else problem = `targets has an unknown target "${name}"`;
    if (problem) return problem;
  }
  return null;
}

// An https address on the maker's domains, without user, password or port.
export function isMakerLink(url: unknown): url is string {
  if (typeof url !== 'string' || url.length > URL_MAX) return false;
  const authority = /^https:\/\/([^/?#]*)/i.exec(url)?.[1];
  if (!authority || authority.includes('@') || authority.includes(':')) return false;
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    return false;
  }
  return MAKER_DOMAINS.some((domain) => host === domain || host.endsWith(`.${domain}`));
}

function actionOf(action: unknown): { action: NoticeAction } | { problem: string } {
  if (!isObject(action)) return { problem: "action isn't an object" };
  const { kind, label, url } = action;
  if (!ACTION_KINDS.includes(kind as (typeof ACTION_KINDS)[number])) return { problem: `action kind "${String(kind)}" isn't allowed` };
  if (!isText(label, LABEL_MAX)) return { problem: `action label must be 1 to ${LABEL_MAX} characters` };
  if (kind === 'link') {
    if (!isMakerLink(url)) return { problem: `action link isn't an https link on ${MAKER_DOMAINS.join(' or ')}` };
    return { action: { kind, label, url } };
  }
  if (url !== undefined) return { problem: `action ${String(kind)} takes no url` };
  return { action: { kind: kind as 'firmware' | 'appUpdate', label } };
}

export function checkNotice(raw: unknown): Checked {
  if (!isObject(raw)) return { problem: "isn't an object" };
  const { id } = raw;
  if (typeof id !== 'string' || !/^[A-Za-z0-9._-]{1,64}$/.test(id)) {
    return { problem: `id must be 1 to ${ID_MAX} letters, digits, dots, dashes or underscores` };
  }
  const problem = (text: string) => ({ problem: `notice ${id}: ${text}` });
  const { level, title, text, start, end } = raw;
  if (!NOTICE_LEVELS.includes(level as NoticeLevel)) return problem(`level "${String(level)}" isn't ${NOTICE_LEVELS.join(', ')}`);
  if (!isText(title, TITLE_MAX)) return problem(`title must be 1 to ${TITLE_MAX} characters`);
  if (!isText(text, TEXT_MAX)) return problem(`text must be 1 to ${TEXT_MAX} characters`);
  const startMs = parseIsoTime(start);
  if (startMs === null) return problem("start isn't an ISO-8601 time with a time zone");
  const endMs = parseIsoTime(end);
  if (endMs === null) return problem("end isn't an ISO-8601 time with a time zone");
  if (endMs <= startMs) return problem('end is not after start');
  if (endMs - startMs > DAYS_MAX * DAY_MS) return problem(`end is more than ${DAYS_MAX} days after start`);
  if (raw.targets !== undefined) {
    const targetsIssue = targetsProblem(raw.targets);
    if (targetsIssue) return problem(targetsIssue);
  }
  const notice: Notice = {
    id,
    level: level as NoticeLevel,
    title,
    text,
    start: start as string,
    end: end as string,
    startMs,
    endMs,
    ...(raw.targets !== undefined && { targets: raw.targets as NoticeTargets }),
  };
  if (raw.action === undefined) return { notice };
  const action = actionOf(raw.action);
  if ('problem' in action) return { notice, actionProblem: `notice ${id}: ${action.problem}` };
  return { notice: { ...notice, action: action.action } };
}

// The notices worth showing from what the server sent; what is left out, and why, goes to the log.
export function validNotices(raw: unknown[]): Notice[] {
  const kept: Notice[] = [];
  for (const entry of raw) {
    const checked = checkNotice(entry);
    if ('problem' in checked) {
      console.warn(`[Notices] Left out: ${checked.problem}`);
      continue;
    }
    if (checked.actionProblem) console.warn(`[Notices] Shown without its button: ${checked.actionProblem}`);
    kept.push(checked.notice);
  }
  return kept;
}
