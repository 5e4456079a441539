import { LIVE_VIEW_INTERVAL_MS } from './types';

export interface FrameStep<T> {
  // The values this frame shows, or null when it shows what it showed before.
  show: T | null;
  // The next read goes out now.
  send: boolean;
}

// When the live loop, running at the display rate, sends its reads and shows their values. One read is in
// flight at a time, and no two go out within one frame: the next goes out as soon as the answer is in and a
// frame has begun since the last one went out, or else at that frame. So a round trip that runs past a frame
// boundary costs no further frame, and a read is always under way while the page draws.
// Values are shown at the frame after their answer, the newest answer only: a frame paints the freshest values
// there are, the view changes once per frame at most, and no answer is thrown away for having come early.
// Shown values change at most once per 16 ms of frame time; a frame that comes sooner keeps the answer for a
// later one.
export class FramePacing<T> {
  #inFlight = false;
  // A frame has begun since the read in flight (or the last one) went out.
  #framePassed = false;
  // The answer is in and the next read waits for the next frame.
  #waiting = false;
  #pending: { values: T } | null = null;
  #shownAt: number | null = null;

  // A read went out.
  sent(): void {
    this.#inFlight = true;
    this.#framePassed = false;
    this.#waiting = false;
  }

  // The read in flight came back, with its values or (failed) without. True when the next read goes out now;
  // otherwise it waits for the next frame.
  answered(values?: T): boolean {
    this.#inFlight = false;
    if (values !== undefined) this.#pending = { values };
    if (this.#framePassed) return true;
    this.#waiting = true;
    return false;
  }

  // A frame began at `time` (ms).
  frame(time: number): FrameStep<T> {
    this.#framePassed = true;
    let show: T | null = null;
    if (this.#pending && (this.#shownAt === null || time - this.#shownAt >= LIVE_VIEW_INTERVAL_MS)) {
      show = this.#pending.values;
      this.#pending = null;
      this.#shownAt = time;
    }
    const send = this.#waiting;
    this.#waiting = false;
    return { show, send };
  }

  // Values shown at once, away from frames (the loop's slower pace out of focus or while hidden); false when
  // they came within 16 ms of the last shown.
  showNow(time: number): boolean {
    this.#pending = null;
    if (this.#shownAt !== null && time - this.#shownAt < LIVE_VIEW_INTERVAL_MS) return false;
    this.#shownAt = time;
    return true;
  }

  // The loop needs to hear of the next frame: a read is under way, waits for the frame, or has values to show.
  get wantsFrame(): boolean {
    return this.#inFlight || this.#waiting || this.#pending !== null;
  }

  // A new run of the loop: nothing in flight, waiting or kept (the last shown time stays, for the 16 ms).
  restart(): void {
    this.#inFlight = false;
    this.#framePassed = false;
    this.#waiting = false;
    this.#pending = null;
  }
}
