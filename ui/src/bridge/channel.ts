type Handler<T> = (message: T) => void;

const open = new Map<number, (seq: number, message: unknown) => void>();
let lastId = 0;

// A per-call stream from the host. The host numbers each channel's messages from 0 and the transport may
// hand them over out of order, so early arrivals wait until the gap before them is filled.
export class Channel<T = unknown> {
  readonly id = ++lastId;
  #handler: Handler<T> | undefined;
  #nextSeq = 0;
  #early = new Map<number, T>();
  // Messages already in order that came before anyone was listening.
  #held: T[] = [];

  constructor(onmessage?: Handler<T>) {
    this.#handler = onmessage;
    open.set(this.id, (seq, message) => this.#accept(seq, message as T));
  }

  get onmessage(): Handler<T> | undefined {
    return this.#handler;
  }

  set onmessage(handler: Handler<T> | undefined) {
    this.#handler = handler;
    if (handler) {
      const held = this.#held.splice(0);
      for (const message of held) this.#emit(message);
    }
  }

  // Stops delivery; anything the host still sends on this channel is dropped.
  close(): void {
    open.delete(this.id);
    this.#early.clear();
    this.#held = [];
  }

  toJSON(): { __channel__: number } {
    return { __channel__: this.id };
  }

  #accept(seq: number, message: T): void {
    if (seq < this.#nextSeq || this.#early.has(seq)) return; // a repeat
    this.#early.set(seq, message);
    while (this.#early.has(this.#nextSeq)) {
      const next = this.#early.get(this.#nextSeq) as T;
      this.#early.delete(this.#nextSeq);
      this.#nextSeq += 1;
      if (this.#handler) this.#emit(next);
      else this.#held.push(next);
    }
  }

  #emit(message: T): void {
    try {
      this.#handler?.(message);
    } catch (error) {
      // One failing handler must not stall the messages queued behind it.
      console.error(`Channel ${this.id} handler failed`, error);
    }
  }
}

export function deliverChannelMessage(id: number, seq: number, message: unknown): void {
  if (!Number.isInteger(seq) || seq < 0) return;
  open.get(id)?.(seq, message);
}
