// A list kept in local storage, newest first, unique by a key and cut to a length; elements that fail the
// check are dropped on reading. Views subscribe to hear of changes made anywhere in the page.
import { readJson, writeTextOrThrow } from './storage';

export class StoredList<T> {
  readonly #listeners = new Set<() => void>();

  constructor(
    readonly storageKey: string,
    private readonly accept: (value: unknown) => value is T,
    private readonly limit: number,
    private readonly idOf: (entry: T) => string,
  ) {}

  read(): T[] {
    const stored = readJson(this.storageKey);
    return Array.isArray(stored) ? stored.filter(this.accept) : [];
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  // At the front, replacing an older entry with the same id. Throws when the storage refused it.
  add(entry: T): void {
    const id = this.idOf(entry);
    this.#store([entry, ...this.read().filter((other) => this.idOf(other) !== id)].slice(0, this.limit));
  }

  remove(id: string): void {
    this.#store(this.read().filter((entry) => this.idOf(entry) !== id));
  }

  #store(list: T[]): void {
    writeTextOrThrow(this.storageKey, JSON.stringify(list));
    for (const listener of this.#listeners) listener();
  }
}

export function hasTexts(value: unknown, keys: readonly string[]): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return keys.every((key) => typeof entry[key] === 'string');
}
