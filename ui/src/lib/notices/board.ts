// The notices of the dashboard layout: fetched 2 s after it appears and every 6 hours after that, chosen for
// this app, pedal and system, and chosen again when one of them ends, when the context changes or when the
// user closes one.
import { errorText } from '../errorText';
import { validNotices, type Notice } from './check';
import { chooseNotices, nextChoiceDelay, type NoticeContext } from './choose';
import { closedNotices, dismissNotice } from './dismissed';

export const FIRST_FETCH_MS = 2000;
export const FETCH_EVERY_MS = 6 * 3600 * 1000;

export interface NoticeBoardDeps {
  // Whether there is a server to ask at all (the server information has an address).
  hasServer: () => Promise<boolean>;
  fetchNotices: () => Promise<unknown[]>;
  now?: () => number;
}

export type ShownContext = Omit<NoticeContext, 'now' | 'closed'>;

export class NoticeBoard {
  #valid: Notice[] = [];
  #shown: Notice[] = [];
  #context: ShownContext = { appVersion: null, firmwareVersion: null, os: null };
  #fetchTimer: ReturnType<typeof setTimeout> | null = null;
  #choiceTimer: ReturnType<typeof setTimeout> | null = null;
  #running = false;
  #fetches = 0;
  readonly #listeners = new Set<() => void>();
  readonly #now: () => number;

  constructor(private readonly deps: NoticeBoardDeps) {
    this.#now = deps.now ?? (() => Date.now());
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  getSnapshot = (): Notice[] => this.#shown;

  start(): void {
    this.#running = true;
    this.#scheduleFetch(FIRST_FETCH_MS);
  }

  stop(): void {
    this.#running = false;
    this.#fetches += 1;
    for (const timer of [this.#fetchTimer, this.#choiceTimer]) if (timer !== null) clearTimeout(timer);
    this.#fetchTimer = null;
    this.#choiceTimer = null;
  }

  setContext(context: ShownContext): void {
    const before = this.#context;
    if (before.appVersion === context.appVersion && before.firmwareVersion === context.firmwareVersion && before.os === context.os) return;
    this.#context = context;
    this.#choose();
  }

  close(notice: Notice): void {
    dismissNotice(notice, this.#now());
    this.#choose();
  }

  async #fetch(): Promise<void> {
    const mine = ++this.#fetches;
    let valid: Notice[] = [];
    try {
      if (await this.deps.hasServer()) valid = validNotices(await this.deps.fetchNotices());
    } catch (error) {
      console.warn('[Notices] None shown:', errorText(error));
    }
    if (mine !== this.#fetches || !this.#running) return;
    this.#valid = valid;
    this.#choose();
    this.#scheduleFetch(FETCH_EVERY_MS);
  }

  #scheduleFetch(delay: number): void {
    if (!this.#running) return;
    this.#fetchTimer = setTimeout(() => void this.#fetch(), delay);
  }

  #choose(): void {
    const now = this.#now();
    const shown = chooseNotices(this.#valid, { ...this.#context, now, closed: closedNotices(now) });
    const changed = shown.length !== this.#shown.length || shown.some((notice, index) => notice !== this.#shown[index]);
    if (this.#choiceTimer !== null) clearTimeout(this.#choiceTimer);
    this.#choiceTimer = null;
    const delay = nextChoiceDelay(shown, now);
    if (delay !== null && this.#running) this.#choiceTimer = setTimeout(() => this.#choose(), delay);
    if (!changed) return;
    this.#shown = shown;
    for (const listener of this.#listeners) listener();
  }
}
