import { useLive, useSessionState } from '../../components/session';
import { CHANNELS } from '../../lib/pedal';
import type { Pedal } from '../../lib/mechanism/types';
import { Meter } from '../dashboard/Meter';

const CHANNEL_OF: Record<Pedal, (typeof CHANNELS)[number]> = { clutch: CHANNELS[0]!, brake: CHANNELS[1]!, throttle: CHANNELS[2]! };

// What the game gets from the pedal of the shown tab, while a pedal that works with this app is connected.
// Its own component: the live values re-render this meter only, not the page.
export function ActiveOutput({ pedal }: { pedal: Pedal }) {
  const { status, compatibility } = useSessionState();
  if (status !== 'connected' || compatibility?.verdict !== 'compatible') return null;
  return <ActiveOutputMeter pedal={pedal} />;
}

function ActiveOutputMeter({ pedal }: { pedal: Pedal }) {
  const live = useLive();
  const channel = CHANNEL_OF[pedal];
  return (
    <div className="w-full max-w-xs rounded-xl border border-border bg-card p-3 shadow-sm">
      <Meter label={`Active output · ${channel.name}`} value={live.gamepad[channel.axis]} testId="beta-active-output" />
    </div>
  );
}
