import type { LiveValues } from '../../bridge';
import { errorText } from '../errorText';
import { FramePacing } from './framePacing';
import { nextPoll, pollFailed } from './rules';
import type { Runs } from './runs';
import { Store } from './store';
import { HIDDEN_POLL_MS, ZERO_LIVE, type Invoke, type LiveState } from './types';

export interface LiveFeedDeps {
  invoke: Invoke;
  isHidden: () => boolean;
  hasFocus: () => boolean;
  // Calls back at the next display frame with its time stamp (on the clock of `now`); returns a cancel function.
  nextFrame: (callback: (time?: number) => void) => () => void;
  backgroundRate: () => number;
  now: () => number;
}

// The pedal's live values: one read per display frame while the window has focus (slower without focus or
// while hidden), shown at most once per 16 ms; a row of failed reads lasting 2 s means the pedal is gone.
// Kept apart from the session state so that only the live read-outs re-render at the display rate.
// With focus, `FramePacing` says when reads go out and which values each frame shows: a read is always under
// way and each frame shows the newest answer. Without focus or while hidden the reads go out on a timer and
// their values are shown as they come.
export class LiveFeed {
  readonly store = new Store<LiveState>(ZERO_LIVE);
  readonly #readingListeners = new Set<(live: LiveState) => void>();
  readonly #pacing = new FramePacing<LiveValues>();
  #errorSince: number | null = null;
  // The run whose frame watch is pending: no second watch while one is.
  #watchingFor: number | null = null;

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
    this.#pacing.restart();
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
    this.#pacing.sent();
    if (this.#framed()) this.#watchFrame(generation);
    this.deps.invoke('read_live_values').then(
      (values) => {
        if (!this.runs.current(generation)) return;
        this.#errorSince = null;
        this.#answered(generation, values);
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
        this.#answered(generation);
      },
    );
  }

  #answered(generation: number, values?: LiveValues): void {
    if (this.deps.isHidden()) {
      this.#shownAway(values);
      // The step waits its one second by itself.
      this.#step(generation);
      return;
    }
    const next = this.#nextPoll();
    if (next.after === 'frame') {
      if (this.#pacing.answered(values)) this.#step(generation);
      else this.#watchFrame(generation);
      return;
    }
    this.#shownAway(values);
    this.runs.after(generation, next.after, () => this.#step(generation));
  }

  // Away from frames the values are shown as they come, and nothing waits for a frame.
  #shownAway(values?: LiveValues): void {
    this.#pacing.restart();
    if (values && this.#pacing.showNow(this.deps.now())) this.#show(values);
  }

  #show(values: LiveValues): void {
    this.store.replace({ raw: { ...values.raw }, gamepad: { ...values.gamepad }, received: true });
    for (const listener of this.#readingListeners) listener(this.store.get());
  }

  #nextPoll() {
    return nextPoll(this.deps.hasFocus(), this.deps.backgroundRate());
  }

  #framed(): boolean {
    return !this.deps.isHidden() && this.#nextPoll().after === 'frame';
  }

  #watchFrame(generation: number): void {
    if (this.#watchingFor === generation) return;
    this.#watchingFor = generation;
    this.runs.atFrame(generation, this.deps.nextFrame, (time) => {
      this.#watchingFor = null;
      const step = this.#pacing.frame(time ?? this.deps.now());
      if (step.show) this.#show(step.show);
      if (step.send) this.#step(generation);
      if (this.#pacing.wantsFrame && this.#framed()) this.#watchFrame(generation);
    });
  }
}
