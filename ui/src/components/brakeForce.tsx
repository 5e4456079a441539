import { createContext, useContext } from 'react';

import type { BrakeForceConversion } from '../lib/calibration/forceConversion';

// The brake-force conversion in force on the dashboard, or null (sensor force in kg).
export const BrakeForceContext = createContext<BrakeForceConversion | null>(null);

export function useBrakeConversion(): BrakeForceConversion | null {
  return useContext(BrakeForceContext);
}
