import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import { chooseConversion, footForceModeActive } from '../lib/brake/conversion';
import type { BrakeCorrection } from '../lib/brake/correction';
import { storedPedalSetup, storedStandardCorrection, storePedalSetup, storeStandardCorrection, type PedalBrakeSetup } from '../lib/brake/setups';
import type { BrakeForceConversion } from '../lib/calibration/forceConversion';
import { errorText } from '../lib/errorText';
import { useServerAvailability } from './serverAvailability';
import { useSession, useSessionState } from './session';

export interface BrakeForce {
  // The conversion in force, or null (sensor force in kg).
  conversion: BrakeForceConversion | null;
  // The pedal follows its own foot-force table.
  footForceMode: boolean;
  pedalSetup: PedalBrakeSetup | null;
  standard: BrakeCorrection | null;
  // Keeps a brake setup for the connected pedal and uses it at once (the Mechanical Setup page).
  rememberPedalSetup(setup: { config: Record<string, unknown>; correction: BrakeCorrection; taredAtRest: boolean }): void;
}

const NONE: BrakeForce = {
  conversion: null,
  footForceMode: false,
  pedalSetup: null,
  standard: null,
  rememberPedalSetup: () => {
    throw new Error("The pedal isn't connected");
  },
};

const BrakeForceContext = createContext<BrakeForce>(NONE);

// Works out, for the dashboard's pages, how the brake's readings become force: from the pedal's table, this
// pedal's setup or the maker's standard setup, whose correction is asked for whenever the server answers
// with a model this computer has no correction of.
export function BrakeForceProvider({ children }: { children: ReactNode }) {
  const session = useSession();
  const { brake, firmware, pedalId } = useSessionState();
  const availability = useServerAvailability();
  const [standard, setStandard] = useState(() => storedStandardCorrection());
  const [setupsChanged, setSetupsChanged] = useState(0);

  useEffect(() => {
    if (availability.state !== 'available') return;
    const { client, description } = availability;
    // What storage holds, not this render's copy: asked once per answer of the server, even when a correction
    // names another model version than the server does.
    if (storedStandardCorrection()?.modelVersion === description.modelVersion) return;
    let current = true;
    const brakeDescription = description.pedals.brake as { defaults?: unknown } | undefined;
    client
      .correction({ config: brakeDescription?.defaults })
      .then((correction) => {
        if (!current) return;
        storeStandardCorrection(correction);
        setStandard(correction);
      })
      .catch((error: unknown) => console.warn('[BrakeForce] No correction for the standard brake setup:', errorText(error)));
    return () => {
      current = false;
    };
  }, [availability]);

  // eslint-disable-next-line react-hooks/exhaustive-deps -- read again when a setup was remembered
  const pedalSetup = useMemo(() => storedPedalSetup(pedalId), [pedalId, setupsChanged]);
  const firmwareHasTable = firmware !== null && session.hasFeature('brakeLinearization');
  const value = useMemo<BrakeForce>(
    () => ({
      conversion: chooseConversion({ firmwareHasTable, brake, pedalSetup, standard }),
      footForceMode: footForceModeActive(firmwareHasTable, brake),
      pedalSetup,
      standard,
      rememberPedalSetup(setup) {
        if (pedalId === null) throw new Error("The pedal's UID couldn't be read, so its setup can't be kept");
        storePedalSetup(pedalId, setup);
        setSetupsChanged((n) => n + 1);
      },
    }),
    [firmwareHasTable, brake, pedalSetup, standard, pedalId],
  );
  return <BrakeForceContext.Provider value={value}>{children}</BrakeForceContext.Provider>;
}

export function useBrakeForce(): BrakeForce {
  return useContext(BrakeForceContext);
}

export function useBrakeConversion(): BrakeForceConversion | null {
  return useContext(BrakeForceContext).conversion;
}
