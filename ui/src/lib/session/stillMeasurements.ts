import type { ChannelKey } from '../pedal';
import { MEASURING_WINDOW_MS } from '../calibration/constants';
import { stillResult, type StillResult } from '../calibration/still';
import type { LiveState } from './types';

export type StillResults = Partial<Record<ChannelKey, StillResult>>;

interface Running {
  channels: readonly ChannelKey[];
  end: (results: StillResults | null) => void;
}

// Still measurements over the live values: each collects its channels' raw readings from every live update
// (at most one per 16 ms) for 1000 ms. One measurement per channel at a time: starting another on a channel
// restarts the window, and the one it replaced ends with null.
export class StillMeasurements {
  readonly #running = new Set<Running>();

  constructor(private readonly onReading: (listener: (live: LiveState) => void) => () => void) {}

  measure(channels: readonly ChannelKey[]): Promise<StillResults | null> {
    for (const other of [...this.#running]) {
      if (other.channels.some((channel) => channels.includes(channel))) other.end(null);
    }
    return new Promise((resolve) => {
      const readings = new Map<ChannelKey, number[]>(channels.map((channel) => [channel, []]));
      const unsubscribe = this.onReading(({ raw }) => {
        for (const channel of channels) readings.get(channel)!.push(raw[channel]);
      });
      const timer = setTimeout(
        () => running.end(Object.fromEntries(channels.map((channel) => [channel, stillResult(readings.get(channel)!)]))),
        MEASURING_WINDOW_MS,
      );
      const running: Running = {
        channels,
        end: (results) => {
          clearTimeout(timer);
          unsubscribe();
          this.#running.delete(running);
          resolve(results);
        },
      };
      this.#running.add(running);
    });
  }

  // The session ends: measurements running now end with null.
  cancelAll(): void {
    for (const running of [...this.#running]) running.end(null);
  }
}
