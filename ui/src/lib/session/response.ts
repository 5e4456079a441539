import type { InputResponse, ReadingReference } from '../../bridge';
import { presetName, responseFor, sameResponse, type ResponsePreset } from '../response';
import { pause, READ_BACK_DELAY_MS, type Invoke } from './types';

// The pedal's input response and reading reference: pedal-wide settings of firmware from 1.2.0, outside the
// profile slots.
export class PedalResponse {
  constructor(private readonly invoke: Invoke) {}

  read(): Promise<InputResponse> {
    return this.invoke('read_input_response');
  }

  // Chooses a preset and answers what the pedal then uses; throws when the pedal kept something else.
  async choose(preset: ResponsePreset): Promise<InputResponse> {
    console.info(`[Response] Setting ${preset.name}`);
    const wanted = responseFor(preset);
    await this.invoke('write_input_response', { response: wanted });
    await pause(READ_BACK_DELAY_MS);
    const kept = await this.invoke('read_input_response');
    if (!sameResponse(kept, wanted)) throw new Error(`the pedal kept ${presetName(kept.preset)}`);
    return kept;
  }

  readReference(): Promise<ReadingReference | null> {
    return this.invoke('read_reading_reference');
  }
}
