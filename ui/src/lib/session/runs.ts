// Generations of the connect loop: stopping, pausing or losing the pedal starts a new one, and every timer
// and answer of an older one is ignored.
export class Runs {
  #alive = false;
  #paused = false;
  #generation = 0;
  readonly #timers = new Set<ReturnType<typeof setTimeout>>();
  #cancelFrame: (() => void) | null = null;

  get alive(): boolean {
    return this.#alive;
  }

  get paused(): boolean {
    return this.#paused;
  }

  set alive(alive: boolean) {
    this.#alive = alive;
  }

  set paused(paused: boolean) {
    this.#paused = paused;
  }

  // Ends every timer and frame of the runs so far; the number returned names the new run.
  next(): number {
    for (const timer of this.#timers) clearTimeout(timer);
    this.#timers.clear();
    this.#cancelFrame?.();
    this.#cancelFrame = null;
    return ++this.#generation;
  }

  current(generation: number): boolean {
    return this.#alive && generation === this.#generation && !this.#paused;
  }

  after(generation: number, ms: number, step: () => void): void {
    const timer = setTimeout(() => {
      this.#timers.delete(timer);
      if (this.current(generation)) step();
    }, ms);
    this.#timers.add(timer);
  }

  atFrame(
    generation: number,
    nextFrame: (callback: (time?: number) => void) => () => void,
    step: (time?: number) => void,
  ): void {
    this.#cancelFrame = nextFrame((time) => {
      this.#cancelFrame = null;
      if (this.current(generation)) step(time);
    });
  }
}
