import { errorText } from '../errorText';
import { isSolveAnswer, type Config, type Edit, type Frame, type SolveAnswer } from './types';

// How long after the last move of a slider the full sweep for it is asked for.
export const FULL_AFTER_MOVE_MS = 150;
// The clutch's bite actions search in phases: the answer to one names the phase the next one goes on with.
export const PHASED_ACTIONS: ReadonlySet<string> = new Set(['biteUp', 'biteDown']);

// One request waiting in the queue. `config` is only set for a reset (loading a configuration); requests made
// by edits are sent with the newest confirmed configuration, whatever it was when they were made.
interface Request {
  single: boolean;
  travelDeg?: number;
  edit?: Edit;
  config?: Config;
}

export interface SolveView {
  // The configuration the controls show: the confirmed one, with the values of sliders still being moved.
  config: Config;
  // The newest answer of either kind (chart, summary, reach and the parts that do not move).
  answer: SolveAnswer | null;
  // The frames of the newest full answer.
  sweep: Frame[];
  // The frame of a single-frame answer, shown until the next full answer arrives.
  preview: Frame | null;
  notice: { message: string; danger: boolean } | null;
  error: string | null;
  busy: boolean;
}

export interface SolveSessionOptions {
  start: Config;
  solve: (body: Record<string, unknown>) => Promise<unknown>;
  // How long the server's pacing still asks to wait before the next start.
  waitMs: () => number;
  // Called with each confirmed configuration, to keep it for the next visit.
  remember?: (config: Config) => void;
}

// The solve session of one pedal: a queue in which only one solve runs at a time, paced by the server, where
// the newest slider position replaces an older one still waiting, and answers become the shown state.
export class SolveSession {
  #view: SolveView;
  #confirmed: Config;
  #queue: Request[] = [];
  #running = false;
  #pacing: ReturnType<typeof setTimeout> | null = null;
  #fullTimer: ReturnType<typeof setTimeout> | null = null;
  #pendingFull: Edit | null = null;
  #moving: Record<string, unknown> = {};
  #failed: Request | null = null;
  #phase: string | null = null;
  #disposed = false;
  readonly #listeners = new Set<() => void>();
  readonly #options: SolveSessionOptions;

  constructor(options: SolveSessionOptions) {
    this.#options = options;
    this.#confirmed = options.start;
    this.#view = { config: options.start, answer: null, sweep: [], preview: null, notice: null, error: null, busy: false };
    this.#enqueue({ single: false, config: options.start });
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  getView = (): SolveView => this.#view;

  get queued(): number {
    return this.#queue.length;
  }

  // A slider moves: its value shows at once, the frame at the current travel is asked for, and the full
  // sweep once the slider has rested for a moment.
  moveSlider(field: string, value: unknown, travelDeg: number): void {
    const edit: Edit = { type: 'set', field, value };
    this.#moving = { ...this.#moving, [field]: value };
    this.#update({ config: { ...this.#view.config, [field]: value } });
    this.#enqueue({ single: true, travelDeg, edit });
    this.#pendingFull = edit;
    this.#clearFullTimer();
    this.#fullTimer = setTimeout(() => this.releaseSlider(), FULL_AFTER_MOVE_MS);
  }

  // The slider is let go (or rested long enough): the full sweep with its newest value.
  releaseSlider(): void {
    this.#clearFullTimer();
    const edit = this.#pendingFull;
    this.#pendingFull = null;
    if (edit) this.#enqueue({ single: false, edit });
  }

  // An option, a tune action, or any other edit that wants the whole sweep at once.
  edit(edit: Edit): void {
    if (edit.type === 'set') this.#update({ config: { ...this.#view.config, [edit.field]: edit.value } });
    this.#enqueue({ single: false, edit });
  }

  // A tune action; a phased one goes on from the phase the answer to the last one named.
  tune(action: string): void {
    this.edit({ type: 'tune', action });
  }

  // Loads a whole configuration: whatever was waiting no longer applies.
  reset(config: Config): void {
    this.#queue = [];
    this.#clearFullTimer();
    this.#pendingFull = null;
    this.#moving = {};
    this.#update({ config });
    this.#enqueue({ single: false, config });
  }

  // Asks again for what failed last (or the sweep of the confirmed configuration).
  retry(): void {
    const again = this.#failed ?? { single: false };
    this.#failed = null;
    this.#enqueue(again);
  }

  dispose(): void {
    this.#disposed = true;
    this.#queue = [];
    this.#clearFullTimer();
    if (this.#pacing !== null) clearTimeout(this.#pacing);
    this.#pacing = null;
    this.#listeners.clear();
  }

  #enqueue(request: Request): void {
    if (this.#disposed) return;
    const last = this.#queue.at(-1);
    const sameField =
      last?.edit?.type === 'set' && request.edit?.type === 'set' && last.edit.field === request.edit.field && !last.config;
    if (last && (last.single || sameField)) this.#queue[this.#queue.length - 1] = request;
    else this.#queue.push(request);
    this.#pump();
  }

  #pump(): void {
    if (this.#running || this.#pacing !== null || this.#disposed || this.#queue.length === 0) return;
    const wait = this.#options.waitMs();
    if (wait > 0) {
      this.#pacing = setTimeout(() => {
        this.#pacing = null;
        this.#pump();
      }, wait);
      return;
    }
    const request = this.#queue.shift() as Request;
    this.#running = true;
    this.#update({ busy: true });
    const body: Record<string, unknown> = { config: request.config ?? this.#confirmed };
    if (request.edit) body.edit = this.#withPhase(request.edit);
    if (request.single) {
      body.frames = 'single';
      body.travelDeg = request.travelDeg ?? 0;
    }
    this.#options
      .solve(body)
      .then((answer) => {
        if (!isSolveAnswer(answer)) throw new Error("The VKT server sent a solution this app can't read.");
        this.#answered(request, answer);
      })
      .catch((error: unknown) => {
        if (this.#disposed) return;
        this.#failed = request;
        this.#update({ error: errorText(error) });
      })
      .finally(() => {
        this.#running = false;
        if (this.#disposed) return;
        if (this.#queue.length === 0) this.#update({ busy: false });
        this.#pump();
      });
  }

  // The phase is added when the request is sent, so that a second click waiting behind the first goes on from
  // the first one's answer.
  #withPhase(edit: Edit): Edit {
    if (edit.type !== 'tune' || !PHASED_ACTIONS.has(edit.action) || this.#phase === null) return edit;
    return { ...edit, phase: this.#phase };
  }

  #answered(request: Request, answer: SolveAnswer): void {
    if (this.#disposed) return;
    if (request.edit?.type === 'tune' && PHASED_ACTIONS.has(request.edit.action)) {
      const next = answer.editResult?.nextPhase;
      this.#phase = typeof next === 'string' && next !== '' ? next : null;
    }
    this.#confirmed = answer.config;
    this.#options.remember?.(answer.config);
    const next: Partial<SolveView> = { answer, error: null };
    if (request.single) next.preview = answer.frames[0] ?? null;
    else {
      next.sweep = answer.frames;
      next.preview = null;
    }
    if (request.edit) {
      const message = answer.editResult?.message;
      next.notice = message ? { message, danger: answer.editResult?.changed === false } : null;
    }
    if (this.#queue.length === 0) {
      // A slider still being moved keeps the value under the finger until its own answer comes.
      const stillMoving = this.#pendingFull ? this.#moving : {};
      this.#moving = stillMoving;
      next.config = { ...answer.config, ...stillMoving };
    }
    this.#update(next);
  }

  #clearFullTimer(): void {
    if (this.#fullTimer !== null) clearTimeout(this.#fullTimer);
    this.#fullTimer = null;
  }

  #update(change: Partial<SolveView>): void {
    this.#view = { ...this.#view, ...change };
    for (const listener of this.#listeners) listener();
  }
}
