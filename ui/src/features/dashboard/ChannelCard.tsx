import { Unplug } from 'lucide-react';

import { useInputMapping } from '../../components/inputMapping';
import { useLive, useSession, useSessionState } from '../../components/session';
import { useNoSignalShown } from '../../components/useSignalShown';
import { curveOutput } from '../../lib/output';
import type { ChannelInfo } from '../../lib/pedal';
import { channelValue } from '../../lib/profile';
import { hasNoSignal } from '../../lib/signal';
import { BrakeForceReadout } from './BrakeExtras';
import { Meter } from './Meter';
import { RangeFineTuning } from './RangeFineTuning';

export const SIGNAL_LOSS_MS = 500;

export function ChannelCard({ channel }: { channel: ChannelInfo }) {
  const session = useSession();
  const { profile, dirty, loadedSlot, activeSlot } = useSessionState();
  const live = useLive();
  const raw = live.raw[channel.key];
  const noSignalNow = hasNoSignal(raw, session.hasFeature('lowReadingsDisconnect'), live.received);
  const noSignal = useNoSignalShown(noSignalNow, SIGNAL_LOSS_MS);
  const showPreview = dirty || loadedSlot !== activeSlot;
  const mapping = useInputMapping(channel.index);
  const preview =
    profile && showPreview
      ? curveOutput(
          profile.curves[channel.index],
          raw,
          channelValue(profile.config, channel.index, 'offset'),
          channelValue(profile.config, channel.index, 'scale'),
          mapping,
        )
      : 0;

  return (
    <section data-testid={`channel-${channel.key}`} className="relative overflow-hidden rounded-xl border border-border bg-card p-5 shadow-sm">
      <div className={`space-y-4 transition-opacity ${noSignal ? 'opacity-40' : ''}`}>
        <header className="flex items-center justify-between gap-2">
          <h3 className="flex items-center gap-2 text-base">
            {channel.name}
            <span className="rounded-md border border-border px-1.5 py-0.5 font-mono text-[0.65rem] text-muted-foreground">{channel.tag}</span>
            {channel.key === 'ch2' && <BrakeForceReadout />}
          </h3>
          <span
            data-testid={`signal-${channel.key}`}
            className={`flex items-center gap-1.5 text-[0.7rem] tracking-wide ${noSignal ? 'text-destructive' : 'text-green-600 dark:text-green-400'}`}
            style={{ fontFamily: 'var(--font-heading)' }}
          >
            <span aria-hidden className={`size-2 rounded-full ${noSignal ? 'bg-destructive' : 'bg-green-500'}`} />
            {noSignal ? 'NO SIGNAL' : 'CONNECTED'}
          </span>
        </header>
        <RangeFineTuning channel={channel} />
        <Meter label="Active Output" value={live.gamepad[channel.axis]} testId={`active-output-${channel.key}`} />
        {showPreview && <Meter label="Unapplied Output" value={preview} tone="amber" testId={`unapplied-output-${channel.key}`} />}
      </div>
      {noSignal && (
        <div className="absolute inset-0 flex items-center justify-center">
          <span className="flex items-center gap-2 rounded-lg border border-border bg-background/90 px-3 py-2 text-sm shadow" style={{ fontFamily: 'var(--font-heading)' }}>
            <Unplug aria-hidden className="size-4" />
            Pedal Disconnected
          </span>
        </div>
      )}
    </section>
  );
}
