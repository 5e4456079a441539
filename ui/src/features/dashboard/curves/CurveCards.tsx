import { Suspense, useMemo, useState, useSyncExternalStore } from 'react';

import { useInputMapping } from '../../../components/inputMapping';
import { useSession, useSessionState } from '../../../components/session';
import { CHANNELS, type ChannelInfo } from '../../../lib/pedal';
import { channelValue } from '../../../lib/profile';
import { hasNoSignal } from '../../../lib/signal';
import { CurveCard } from './CurveCard';
import { lazyPart } from '../../../components/lazyPart';
import type { LiveInput } from './EditorPlot';

const CurveEditor = lazyPart(() => import('./CurveEditor').then((m) => ({ default: m.CurveEditor })));

// Whether the channel reads as no signal now. A boolean, so that the card re-renders when that changes and
// not with every live reading.
function useNoSignalNow(channel: ChannelInfo): boolean {
  const session = useSession();
  return useSyncExternalStore(session.subscribeLive, () => {
    const live = session.getLive();
    return hasNoSignal(live.raw[channel.key], session.hasFeature('lowReadingsDisconnect'), live.received);
  });
}

function ChannelCurve({ channel, onOpen }: { channel: ChannelInfo; onOpen: () => void }) {
  const { profile } = useSessionState();
  const noSignalNow = useNoSignalNow(channel);
  return <CurveCard channel={channel} points={profile?.curves[channel.index] ?? []} noSignalNow={noSignalNow} onOpen={onOpen} />;
}

function OpenEditor({ channel, onClose }: { channel: ChannelInfo; onClose: () => void }) {
  const session = useSession();
  const { profile } = useSessionState();
  const mapping = useInputMapping(channel.index);
  // The curve it opened with: later changes of the edited profile reach a newly opened editor.
  const [curve] = useState(() => profile?.curves[channel.index] ?? []);
  const offset = profile ? channelValue(profile.config, channel.index, 'offset') : 0;
  const scale = profile ? channelValue(profile.config, channel.index, 'scale') : 0;
  const live = useMemo<LiveInput>(
    () => ({ subscribe: session.subscribeLive, raw: () => session.getLive().raw[channel.key], offset, scale, mapping }),
    [session, channel.key, offset, scale, mapping],
  );
  return <CurveEditor channel={channel} curve={curve} live={live} onApply={(points) => session.setCurve(channel.index, points)} onClose={onClose} />;
}

// The three curve cards and the editor of the one opened.
export function CurveCards() {
  const [open, setOpen] = useState<ChannelInfo | null>(null);
  return (
    <>
      <div className="grid gap-4 lg:grid-cols-3" data-testid="curve-cards">
        {CHANNELS.map((channel) => (
          <ChannelCurve key={channel.key} channel={channel} onOpen={() => setOpen(channel)} />
        ))}
      </div>
      {open && (
        <Suspense fallback={null}>
          <OpenEditor channel={open} onClose={() => setOpen(null)} />
        </Suspense>
      )}
    </>
  );
}
