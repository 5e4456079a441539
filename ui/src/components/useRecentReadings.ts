import { useEffect, useState } from 'react';

import type { ChannelKey } from '../lib/pedal';
import { useSession } from './session';

// The last `count` readings of a channel, newest last.
export function useRecentReadings(channel: ChannelKey, count: number): number[] {
  const session = useSession();
  const [readings, setReadings] = useState<number[]>([]);
  useEffect(
    () => session.onReading(({ raw }) => setReadings((before) => [...before.slice(1 - count), raw[channel]])),
    [session, channel, count],
  );
  return readings;
}
