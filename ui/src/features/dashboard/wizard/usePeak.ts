import { useEffect, useState } from 'react';

import { useSession } from '../../../components/session';
import { raisedPeak, resetPeak } from '../../../lib/calibration/wizard';
import type { ChannelKey } from '../../../lib/pedal';

// The highest reading of the channel a step captures; `reset` starts a channel's peak again above its live
// reading. A reading of another channel never raises it, even one that arrives as the step changes.
export function usePeak(channel: ChannelKey | null) {
  const session = useSession();
  const [peak, setPeak] = useState<{ channel: ChannelKey | null; value: number }>({ channel: null, value: 0 });
  useEffect(() => {
    if (!channel) return;
    return session.onReading(({ raw }) =>
      setPeak((before) => (before.channel === channel ? { channel, value: raisedPeak(before.value, raw[channel]) } : before)),
    );
  }, [session, channel]);
  return {
    peak: peak.value,
    reset: (key: ChannelKey) => setPeak({ channel: key, value: resetPeak(session.getLive().raw[key]) }),
  };
}
