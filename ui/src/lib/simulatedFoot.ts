// The simulated pedal's foot (a demonstration and test aid of the program's --simulated-pedal mode).
import { invoke, type SimulatedFoot, type SimulatedFootChange, type SimulatedHold } from '../bridge';

export type { SimulatedFoot, SimulatedFootChange, SimulatedHold };

// A foot that shakes enough to spoil a still measurement (±6,000 counts), and the converter's own ripple.
export const SHAKY_NOISE = 6000;
export const STEADY_NOISE = 40;

// The foot as it is, or null when the program doesn't run the simulated pedal (a real pedal has no foot).
export async function currentFoot(): Promise<SimulatedFoot | null> {
  try {
    return await invoke('simulated_pedal_set_inputs', { channels: [null, null, null] });
  } catch {
    return null;
  }
}

// A change of each of the three channels, by channel index.
export function footChange(change: (index: number) => SimulatedHold | null): SimulatedFootChange {
  return [change(0), change(1), change(2)];
}

// Holds (or releases into the sweep) the channels given; null entries stay as they are.
export function moveFoot(channels: SimulatedFootChange, noise: number | null = null): Promise<SimulatedFoot> {
  return invoke('simulated_pedal_set_inputs', { channels, noise });
}

// The share of travel a channel is held at, or null while it sweeps or is held at a raw reading.
export function heldTravel(hold: SimulatedHold | undefined): number | null {
  return typeof hold === 'object' && 'travel' in hold ? hold.travel : null;
}
