import { useMemo, useState } from 'react';

import { footForce, type BrakeCorrection } from '../../lib/brake/correction';
import {
  footRange,
  LEGACY_CORRECTION_KEY,
  legacyCorrection,
  padGapForce,
  readStartSetting,
  type FootRange,
  type LegacyCorrection,
  type StartSetting,
} from '../../lib/mechanism/footRange';
import type { Config, Frame, SliderDescription, SolveAnswer } from '../../lib/mechanism/types';
import { readJson } from '../../lib/storage';

export const BRAKE_START_KEY = 'vktBetaSession.brakeStart';

function readSetting(): StartSetting {
  try {
    return readStartSetting(sessionStorage.getItem(BRAKE_START_KEY));
  } catch {
    return 'auto';
  }
}

function readLegacy(): LegacyCorrection | null {
  return legacyCorrection(readJson(LEGACY_CORRECTION_KEY));
}

// The brake's start setting (kept for the browsing session) and the range it gives with the setup on the page.
export function useFootRange({
  config,
  answer,
  sweep,
  correction,
  maxFootSlider,
}: {
  config: Config;
  answer: SolveAnswer | null;
  sweep: readonly Frame[];
  correction: BrakeCorrection | null;
  maxFootSlider: SliderDescription | undefined;
}): {
  setting: StartSetting;
  setSetting: (setting: StartSetting) => void;
  maxFoot: number;
  padGapKgf: number | null;
  range: FootRange | null;
  // An automatic start needs this setup's sweep.
  resolved: boolean;
  legacy: LegacyCorrection | null;
} {
  const [setting, setStored] = useState(readSetting);
  const [legacy] = useState(readLegacy);
  const setSetting = (next: StartSetting) => {
    setStored(next);
    try {
      sessionStorage.setItem(BRAKE_START_KEY, String(next));
    } catch {
      // Kept for this view only.
    }
  };
  const maxFoot = typeof config.maxFoot === 'number' ? config.maxFoot : null;
  // The sweep shown may still be the one before the last edit; the pad gap is read only from a matching one.
  const sweepMatches = answer !== null && answer.config.ptd === config.ptd;
  const padGapKgf = sweepMatches ? padGapForce(config, answer, sweep) : null;
  const restFootKgf = correction ? footForce(correction, correction.rest.loadCellKgf) : (sweep[0]?.footKgf ?? 0);
  const range = useMemo(
    () =>
      maxFoot === null
        ? null
        : footRange({ setting, maxFoot, restFootKgf, padGapKgf, reachFootKgf: correction ? correction.reach.footMaxKgf : null }),
    [setting, maxFoot, restFootKgf, padGapKgf, correction],
  );
  return {
    setting,
    setSetting,
    maxFoot: maxFoot ?? maxFootSlider?.max ?? 0,
    padGapKgf,
    range,
    resolved: setting !== 'auto' || (sweepMatches && sweep.length > 0),
    legacy,
  };
}
