import { errorText } from '../errorText';
import { SLOTS } from '../pedal';
import type { Store } from './store';
import type { Invoke, SessionState } from './types';

export const defaultPresetNames = () => SLOTS.map((slot) => `Profile ${slot}`);

// The names of the pedal's ten preset slots: read at connect, renamed with read-back.
export class Presets {
  constructor(
    private readonly store: Store<SessionState>,
    private readonly invoke: Invoke,
  ) {}

  // One after another; a slot whose name doesn't read shows its default name.
  async readNames(): Promise<string[]> {
    const names: string[] = [];
    for (const slot of SLOTS) {
      try {
        names.push(await this.invoke('read_preset_name', { slotId: slot }));
      } catch {
        names.push(`Profile ${slot}`);
      }
    }
    return names;
  }

  showNames(presetNames: string[]): void {
    this.store.set({ presetNames });
  }

  // True when the pedal took the name (or took it but could not say so).
  async rename(slot: number, name: string): Promise<boolean> {
    console.info(`[Telemetry] Renaming hardware preset ${slot} to "${name}"`);
    this.store.set({ presetProblem: null });
    try {
      await this.invoke('write_preset_name', { slotId: slot, name });
    } catch (error) {
      console.error(`[Telemetry] Failed to rename preset ${slot}:`, errorText(error));
      this.store.set({ presetProblem: `The name couldn't be written to the pedal, so P${slot} keeps its name. Try again.` });
      return false;
    }
    let kept: string;
    try {
      kept = await this.invoke('read_preset_name', { slotId: slot });
    } catch (error) {
      console.error(`[Telemetry] Failed to read preset ${slot}'s name back:`, errorText(error));
      this.#show(slot, name);
      this.store.set({ presetProblem: `P${slot}'s name was written but couldn't be read back. Reconnect the pedal to see what it kept.` });
      return true;
    }
    this.#show(slot, kept);
    if (kept !== name) {
      const problem = `The pedal kept "${kept}" as P${slot}'s name, not "${name}".`;
      console.warn(`[Telemetry] ${problem}`);
      this.store.set({ presetProblem: problem });
      return false;
    }
    return true;
  }

  #show(slot: number, name: string): void {
    const presetNames = [...this.store.get().presetNames];
    presetNames[slot - 1] = name;
    this.store.set({ presetNames });
  }
}
