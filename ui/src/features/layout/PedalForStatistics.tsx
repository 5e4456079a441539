import { useEffect } from 'react';

import { invoke } from '../../bridge';
import { useSessionState } from '../../components/session';
import { errorText } from '../../lib/errorText';

// The statistics' daily report names the firmware of the pedal connected at that moment.
export function PedalForStatistics() {
  const { firmware } = useSessionState();
  useEffect(() => {
    const pedal = firmware ? { firmwareVersion: firmware.version, buildId: firmware.buildId } : null;
    invoke('stats_set_pedal', { pedal }).catch((error: unknown) => console.warn('[Stats] stats_set_pedal:', errorText(error)));
  }, [firmware]);
  return null;
}
