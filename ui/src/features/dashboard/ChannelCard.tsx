import { Unplug } from 'lucide-react';

import { useInputMapping } from '../../components/inputMapping';
import { useLiveValue, useSession, useSessionState } from '../../components/session';
import { useNoSignalShown } from '../../components/useSignalShown';
import { curveOutput } from '../../lib/output';
import type { ChannelInfo } from '../../lib/pedal';
import { channelValue } from '../../lib/profile';
import { hasNoSignal } from '../../lib/signal';
import { BrakeForceReadout } from './BrakeExtras';
import { Meter } from './Meter';
import { RangeFineTuning } from './RangeFineTuning';

export const SIGNAL_LOSS_MS = 500;

// Drawn in software (no GPU, or compositing off), the card's read-outs changing every frame made the whole
// page dear to paint, in two ways. A blurred shadow on the card is blurred again for every read-out that
// changes inside it: the card has none, its border sets it apart. And a new read-out text re-laid out the
// page up to its root, which repositions the sticky apply bar and so repaints it and what lies under it:
// layout and paint containment keep a reading's layout inside the card.
// The card itself re-renders only when the profile or the signal's presence changes; the meters below take
// the live readings themselves, so a reading re-renders them and not the card's controls.
export function ChannelCard({ channel }: { channel: ChannelInfo }) {
  const session = useSession();
  const { dirty, loadedSlot, activeSlot } = useSessionState();
  const lowReadingsDisconnect = session.hasFeature('lowReadingsDisconnect');
  const noSignalNow = useLiveValue((live) => hasNoSignal(live.raw[channel.key], lowReadingsDisconnect, live.received));
  const noSignal = useNoSignalShown(noSignalNow, SIGNAL_LOSS_MS);
  const showPreview = dirty || loadedSlot !== activeSlot;

  return (
    <section data-testid={`channel-${channel.key}`} className="relative overflow-hidden rounded-xl border border-border bg-card p-5 [contain:layout_paint]">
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
        <ActiveOutput channel={channel} />
        {showPreview && <UnappliedOutput channel={channel} />}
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

function ActiveOutput({ channel }: { channel: ChannelInfo }) {
  const value = useLiveValue((live) => live.gamepad[channel.axis]);
  return <Meter label="Active Output" value={value} testId={`active-output-${channel.key}`} />;
}

// What the edited curve and range would output for the reading now.
function UnappliedOutput({ channel }: { channel: ChannelInfo }) {
  const { profile } = useSessionState();
  const mapping = useInputMapping(channel.index);
  const raw = useLiveValue((live) => live.raw[channel.key]);
  const preview = profile
    ? curveOutput(
        profile.curves[channel.index],
        raw,
        channelValue(profile.config, channel.index, 'offset'),
        channelValue(profile.config, channel.index, 'scale'),
        mapping,
      )
    : 0;
  return <Meter label="Unapplied Output" value={preview} tone="amber" testId={`unapplied-output-${channel.key}`} />;
}
