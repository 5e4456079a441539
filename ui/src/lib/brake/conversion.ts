// Which brake-force conversion is in force, and the force the brake's read-outs show.
import type { BrakeLinearization } from '../../bridge';
import { COUNTS_PER_KG } from '../calibration/constants';
import type { BrakeForceConversion } from '../calibration/forceConversion';
import { footForce, sensorForce, type BrakeCorrection } from './correction';
import { footKgfOf, isValidLinearization, rawAtFootForce } from './linearization';

export interface BrakeState {
  zero: number;
  measured: boolean;
  linearization: BrakeLinearization | null;
}

// The pedal follows its own foot-force table: the firmware can, the zero is measured, and the table is there,
// switched on and sound.
export function footForceModeActive(firmwareHasTable: boolean, brake: BrakeState): boolean {
  const table = brake.linearization;
  return firmwareHasTable && brake.measured && table !== null && table.enabled && isValidLinearization(table);
}

export function pedalTableConversion(table: BrakeLinearization, zero: number): BrakeForceConversion {
  return {
    source: 'pedalTable',
    restFootKgf: table.footCenti[0]! / 100,
    footFromRaw: (raw) => footKgfOf(raw, table, zero),
    rawFromFoot: (footKgf) => rawAtFootForce(footKgf, table, zero),
  };
}

// `taredAtRest`: the zero was measured with the springs fitted, so a reading at the zero already means the
// table's rest force on the sensor.
export function correctionConversion(
  table: BrakeCorrection,
  zero: number,
  taredAtRest: boolean,
  source: 'pedalSetup' | 'standardSetup',
): BrakeForceConversion {
  const restShift = taredAtRest ? table.rest.loadCellKgf : 0;
  return {
    source,
    restFootKgf: footForce(table, table.rest.loadCellKgf),
    footFromRaw: (raw) => footForce(table, (raw - zero) / COUNTS_PER_KG + restShift),
    rawFromFoot: (footKgf) => Math.round(zero + (sensorForce(table, footKgf) - restShift) * COUNTS_PER_KG),
  };
}

export interface ConversionInputs {
  firmwareHasTable: boolean;
  brake: BrakeState;
  pedalSetup: { correction: BrakeCorrection; taredAtRest: boolean } | null;
  standard: BrakeCorrection | null;
}

// The pedal's own table first, then this pedal's setup, then the maker's standard setup; else none.
export function chooseConversion({ firmwareHasTable, brake, pedalSetup, standard }: ConversionInputs): BrakeForceConversion | null {
  if (footForceModeActive(firmwareHasTable, brake) && brake.linearization) return pedalTableConversion(brake.linearization, brake.zero);
  if (pedalSetup) return correctionConversion(pedalSetup.correction, brake.zero, pedalSetup.taredAtRest, 'pedalSetup');
  if (standard) return correctionConversion(standard, brake.zero, false, 'standardSetup');
  return null;
}

// Said wherever brake force is shown while the zero is not measured.
export const ESTIMATED_NOTE = 'Estimated: Measure zero point on the Mechanical Setup page makes it exact.';

export interface ShownForce {
  value: number;
  unit: 'kgf' | 'kg';
  estimated: boolean;
}

// The force a brake reading shows: foot force with a conversion (never below the rest force), else sensor force.
export function shownForce(raw: number, brake: Pick<BrakeState, 'zero' | 'measured'>, conversion: BrakeForceConversion | null): ShownForce {
  const estimated = !brake.measured;
  if (conversion) return { value: Math.max(conversion.restFootKgf, conversion.footFromRaw(raw)), unit: 'kgf', estimated };
  return { value: Math.max(0, (raw - brake.zero) / COUNTS_PER_KG), unit: 'kg', estimated };
}

// "12.3 KGF", "≈ 0.0 KG" while the zero is not measured; the travel analyzer's marker writes the unit small.
export function forceText(force: ShownForce, unitCase: 'upper' | 'lower' = 'upper'): string {
  const unit = unitCase === 'upper' ? force.unit.toUpperCase() : force.unit;
  return `${force.estimated ? '≈ ' : ''}${force.value.toFixed(1)} ${unit}`;
}
