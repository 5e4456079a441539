import { useLive, useSession, useSessionState } from '../../../components/session';
import { useNoSignalShown } from '../../../components/useSignalShown';
import type { ChannelKey } from '../../../lib/pedal';
import { hasNoSignal } from '../../../lib/signal';

export const REDETECT_MS = 1000;

// A channel is detected while the pedal is connected and the channel has a signal: at once if it has one
// when the wizard opens, undetected at once when it goes, and detected again after 1000 ms of signal.
export function useDetected(channel: ChannelKey): boolean {
  const session = useSession();
  const { status } = useSessionState();
  const live = useLive();
  const missing =
    status !== 'connected' || hasNoSignal(live.raw[channel], session.hasFeature('lowReadingsDisconnect'), live.received);
  return !useNoSignalShown(missing, 0, REDETECT_MS);
}
