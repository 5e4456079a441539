import { errorText } from '../errorText';
import { nextPoll, pollFailed } from './rules';
import type { Runs } from './runs';
import { Store } from './store';
import { HIDDEN_POLL_MS, LIVE_VIEW_INTERVAL_MS, ZERO_LIVE, type Invoke, type LiveState } from './types';

export interface LiveFeedDeps {
  invoke: Invoke;
  isHidden: () => boolean;
  hasFocus: () => boolean;
  nextFrame: (callback: () => void) => () => void;
  backgroundRate: () => number;
  now: () => number;
}

// The pedal's live values: one read per display frame while the window has focus (slower without focus or
// while hidden), shown at most once per 16 ms; a row of failed reads lasting 2 s means the pedal is gone.
// Kept apart from the session state so that only the live read-outs re-render at the display rate.
// With focus the next read goes out as soon as the answer is in, unless no frame has begun since the read
// went out; then it waits for that frame. A round trip that runs past a frame boundary thus costs no further
// frame, one read is in flight at a time, and no two reads go out within one frame.
export class LiveFeed {
  readonly store = new Store<LiveState>(ZERO_LIVE);
  readonly #readingListeners = new Set<(live: LiveState) => void>();
  #errorSince: number | null = null;
  #lastShown: number | null = null;
  // A frame has begun since the read in flight (or the last one) went out.
  #framePassed = false;
  // The run whose frame watch is pending: no second watch while one is.
  #watchingFor: number | null = null;
  // The answer is in and the next read waits for the watched frame.
  #waitingForFrame = false;

  constructor(
    private readonly runs: Runs,
    private readonly deps: LiveFeedDeps,
    private readonly pedalLost: () => void,
  ) {}

  // Each reading as it is shown (not the zeros shown while no pedal answers).
  onReading(listener: (live: LiveState) => void): () => void {
    this.#readingListeners.add(listener);
    return () => this.#readingListeners.delete(listener);
  }

  start(generation: number): void {
    this.#errorSince = null;
    this.#framePassed = false;
    this.#waitingForFrame = false;
    this.#watchingFor = null;
    this.#step(generation);
  }

  // Zero while no pedal answers; whether a reading ever arrived in this session is kept.
  clear(): void {
    this.#errorSince = null;
    this.store.replace({ ...ZERO_LIVE, received: this.store.get().received });
  }

  #step(generation: number): void {
    if (!this.runs.current(generation)) return;
    if (this.deps.isHidden()) this.runs.after(generation, HIDDEN_POLL_MS, () => this.#poll(generation));
    else this.#poll(generation);
  }

  #poll(generation: number): void {
    this.#framePassed = false;
    this.#waitingForFrame = false;
    if (!this.deps.isHidden() && this.#frameLoop()) this.#watchFrame(generation);
    this.deps.invoke('read_live_values').then(
      (values) => {
        if (!this.runs.current(generation)) return;
        this.#errorSince = null;
        const now = this.deps.now();
        if (this.#lastShown === null || now - this.#lastShown >= LIVE_VIEW_INTERVAL_MS) {
          this.#lastShown = now;
          this.store.replace({ raw: { ...values.raw }, gamepad: { ...values.gamepad }, received: true });
          for (const listener of this.#readingListeners) listener(this.store.get());
        }
        this.#schedule(generation);
      },
      (error: unknown) => {
        if (!this.runs.current(generation)) return;
        const text = errorText(error);
        const row = pollFailed(text, this.#errorSince, this.deps.now());
        this.#errorSince = row.since;
        if (row.started) console.warn('[Telemetry] Hardware poll error detected (USB Dropout/Panic):', text);
        if (row.lost) {
          this.pedalLost();
          return;
        }
        this.#schedule(generation);
      },
    );
  }

  #schedule(generation: number): void {
    // Hidden: the step waits its one second by itself.
    if (this.deps.isHidden()) {
      this.#step(generation);
      return;
    }
    const next = nextPoll(this.deps.hasFocus(), this.deps.backgroundRate());
    if (next.after !== 'frame') {
      this.runs.after(generation, next.after, () => this.#step(generation));
      return;
    }
    if (this.#framePassed) {
      this.#step(generation);
      return;
    }
    this.#waitingForFrame = true;
    // A read sent out of focus or while hidden had no frame watched.
    if (this.#watchingFor !== generation) this.#watchFrame(generation);
  }

  #frameLoop(): boolean {
    return nextPoll(this.deps.hasFocus(), this.deps.backgroundRate()).after === 'frame';
  }

  #watchFrame(generation: number): void {
    this.#watchingFor = generation;
    this.runs.atFrame(generation, this.deps.nextFrame, () => {
      this.#watchingFor = null;
      this.#framePassed = true;
      if (!this.#waitingForFrame) return;
      this.#waitingForFrame = false;
      this.#step(generation);
    });
  }
}
