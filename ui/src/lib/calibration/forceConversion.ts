// A brake-force conversion turns the brake's raw reading into the force of the driver's foot (kgf) and back.
// Where one comes from (a correction table, the pedal's own foot-force table) is the brake's business.
export interface BrakeForceConversion {
  source: 'pedalTable' | 'pedalSetup' | 'standardSetup';
  restFootKgf: number;
  footFromRaw(raw: number): number;
  rawFromFoot(footKgf: number): number;
}

const DESCRIPTIONS: Record<BrakeForceConversion['source'], string> = {
  pedalTable: 'Foot force from foot force mode on your pedal.',
  pedalSetup: 'Foot force for your brake setup (as set up on the Mechanical Setup page).',
  standardSetup:
    "Foot force for VKT's standard brake setup. If you changed springs or geometry, set your setup up on the Mechanical Setup page.",
};

// What the brake's force read-outs and labels say about where their force comes from.
export function conversionDescription(conversion: BrakeForceConversion | null): string {
  return conversion
    ? DESCRIPTIONS[conversion.source]
    : 'Sensor force: foot force needs your brake setup, from the Mechanical Setup page (it needs a connection to VKT once).';
}
