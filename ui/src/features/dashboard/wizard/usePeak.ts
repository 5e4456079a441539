import { useEffect, useState } from 'react';

import { useSession } from '../../../components/session';
import { raisedPeak, resetPeak } from '../../../lib/calibration/wizard';
import type { ChannelKey } from '../../../lib/pedal';

// The highest reading of a channel while `capturing`; `reset` starts it again above the live reading.
export function usePeak(channel: ChannelKey | null) {
  const session = useSession();
  const [peak, setPeak] = useState(0);
  useEffect(() => {
    if (!channel) return;
    return session.onReading(({ raw }) => setPeak((before) => raisedPeak(before, raw[channel])));
  }, [session, channel]);
  return {
    peak,
    reset: (key: ChannelKey) => setPeak(resetPeak(session.getLive().raw[key])),
  };
}
