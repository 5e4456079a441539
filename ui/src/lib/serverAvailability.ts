import { errorText } from './errorText';
import type { ServerClient, ServerDescription } from './serverClient';

export type Availability =
  | { state: 'checking' }
  | { state: 'available'; client: ServerClient; description: ServerDescription }
  | { state: 'unavailable'; reason: string };

export const RECHECK_AFTER_SUCCESS_MS = 300000;
export const RECHECK_AFTER_FAILURE_MS = 30000;

// Watches whether the configurator server answers. One failed check after a success is ridden out (the
// previous answer stays shown); two in a row, or a failure before any success, show it unavailable.
export class ServerAvailabilityWatcher {
  #shown: Availability = { state: 'checking' };
  #lastGood: { client: ServerClient; description: ServerDescription } | null = null;
  #failuresInRow = 0;
  #check = 0;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #running = false;
  readonly #listeners = new Set<() => void>();

  constructor(private readonly getClient: () => Promise<ServerClient>) {}

  get current(): Availability {
    return this.#shown;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  getSnapshot = (): Availability => this.#shown;

  start(): void {
    this.#running = true;
    void this.recheck();
  }

  stop(): void {
    this.#running = false;
    this.#check += 1;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  async recheck(): Promise<void> {
    if (!this.#running) return;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    const mine = ++this.#check;
    try {
      const client = await this.getClient();
      const description = await client.meta();
      if (mine !== this.#check) return;
      this.#failuresInRow = 0;
      this.#lastGood = { client, description };
      this.#show({ state: 'available', client, description });
      this.#schedule(RECHECK_AFTER_SUCCESS_MS);
    } catch (error) {
      if (mine !== this.#check) return;
      const reason = errorText(error);
      this.#failuresInRow += 1;
      if (this.#failuresInRow === 1 && this.#lastGood) {
        console.warn(`[Configurator] VKT server didn't answer once, asking again soon: ${reason}`);
      } else {
        this.#show({ state: 'unavailable', reason });
      }
      this.#schedule(RECHECK_AFTER_FAILURE_MS);
    }
  }

  #schedule(delay: number): void {
    if (!this.#running) return;
    this.#timer = setTimeout(() => void this.recheck(), delay);
  }

  #show(next: Availability): void {
    const before = this.#shown;
    this.#shown = next;
    if (before.state !== next.state) {
      if (next.state === 'available') console.info(`[Configurator] VKT server answers (model ${next.description.modelVersion})`);
      if (next.state === 'unavailable') console.warn(`[Configurator] VKT server unavailable: ${next.reason}`);
    }
    for (const listener of this.#listeners) listener();
  }
}
