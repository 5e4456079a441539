// A value that views subscribe to (React's useSyncExternalStore): every change replaces the value and tells
// the listeners.
export class Store<T extends object> {
  #value: T;
  readonly #listeners = new Set<() => void>();
  readonly #derive: (next: T) => T;

  // `derive` fills in what follows from the rest (a flag computed from two fields, say) on every change.
  constructor(initial: T, derive: (next: T) => T = (next) => next) {
    this.#derive = derive;
    this.#value = derive(initial);
  }

  get = (): T => this.#value;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  set(patch: Partial<T>): void {
    this.#value = this.#derive({ ...this.#value, ...patch });
    for (const listener of this.#listeners) listener();
  }

  replace(value: T): void {
    this.#value = this.#derive(value);
    for (const listener of this.#listeners) listener();
  }
}
