import { Minus, Plus } from 'lucide-react';
import { memo, useState, type ReactNode } from 'react';

import { useBrakeConversion } from '../../components/brakeForce';
import { useShowDebug } from '../../components/debug';
import { useSession, useSessionState } from '../../components/session';
import { useHoldRepeat } from '../../components/useHoldRepeat';
import {
  brakeRowLabel,
  committedField,
  endOf,
  fieldText,
  steppedRange,
  type BrakeUnits,
  type Point,
  type Range,
} from '../../lib/calibration/fields';
import { conversionDescription } from '../../lib/calibration/forceConversion';
import type { ChannelInfo } from '../../lib/pedal';
import { channelValue } from '../../lib/profile';
import { BrakeExtras } from './BrakeExtras';
import { CalibrationActions } from './CalibrationActions';
import type { PedalSession } from '../../lib/session/pedalSession';

function currentRange(session: PedalSession, channel: ChannelInfo): Range | null {
  const { profile } = session.getState();
  if (!profile) return null;
  return {
    offset: channelValue(profile.config, channel.index, 'offset'),
    scale: channelValue(profile.config, channel.index, 'scale'),
  };
}

function setRange(session: PedalSession, channel: ChannelInfo, before: Range, after: Range): void {
  if (after.offset !== before.offset) session.setChannelValue(channel.index, 'offset', after.offset);
  if (after.scale !== before.scale) session.setChannelValue(channel.index, 'scale', after.scale);
}

// The brake's fields in force, or null for clutch and throttle (display units).
export function useBrakeUnits(channel: ChannelInfo): BrakeUnits | null {
  const { brake } = useSessionState();
  const conversion = useBrakeConversion();
  return channel.key === 'ch2' ? { zero: brake.zero, zeroMeasured: brake.measured, conversion } : null;
}

// "Range Fine-tuning": the start and end rows of a channel card and its calibration actions. Every change
// goes into the edited profile; nothing reaches the pedal before Apply. Memoised: the card around it redraws
// with every live reading, the rows only when the profile changes.
export const RangeFineTuning = memo(function RangeFineTuning({ channel }: { channel: ChannelInfo }) {
  const brake = useBrakeUnits(channel);
  const conversion = useBrakeConversion();
  const tooltip = brake ? conversionDescription(conversion) : undefined;
  return (
    <div className="space-y-2 rounded-lg border border-border/70 bg-background/40 p-3">
      <h4 className="text-xs uppercase tracking-wider text-muted-foreground">Range Fine-tuning</h4>
      <PointRow channel={channel} point="start" label={brake ? brakeRowLabel('start', brake) : 'Start Point'} tooltip={tooltip} brake={brake} />
      <PointRow channel={channel} point="end" label={brake ? brakeRowLabel('end', brake) : 'End Point'} tooltip={tooltip} brake={brake} />
      {brake && <BrakeExtras />}
      <CalibrationActions channel={channel} />
    </div>
  );
});

function PointRow({
  channel,
  point,
  label,
  tooltip,
  brake,
}: {
  channel: ChannelInfo;
  point: Point;
  label: string;
  tooltip: string | undefined;
  brake: BrakeUnits | null;
}) {
  const session = useSession();
  const { profile } = useSessionState();
  const showDebug = useShowDebug();
  const id = `${point}-${channel.key}`;

  const step = (direction: 1 | -1) => (steps: number) => {
    const range = currentRange(session, channel);
    if (range) setRange(session, channel, range, steppedRange(range, point, direction * steps, brake));
  };
  const minus = useHoldRepeat(step(-1));
  const plus = useHoldRepeat(step(1));

  if (!profile) return null;
  const range = {
    offset: channelValue(profile.config, channel.index, 'offset'),
    scale: channelValue(profile.config, channel.index, 'scale'),
  };
  const raw = point === 'start' ? range.offset : endOf(range);
  const shown = fieldText(raw, brake);
  const commit = (text: string) => {
    const before = currentRange(session, channel);
    if (before) setRange(session, channel, before, committedField(before, point, text, brake));
  };

  return (
    <div className="flex items-center justify-between gap-3">
      <label htmlFor={id} title={tooltip} className="text-sm" data-testid={`${id}-label`}>
        {label}
      </label>
      <div className="flex items-center gap-1.5">
        <StepButton label={`Lower ${label}`} testId={`${id}-minus`} handlers={minus}>
          <Minus aria-hidden className="size-3.5" />
        </StepButton>
        {brake || showDebug ? (
          <PointField id={id} shown={shown} onCommit={commit} />
        ) : (
          <output id={id} data-testid={`${id}-value`} className="w-20 text-center font-mono text-sm tabular-nums">
            {shown}
          </output>
        )}
        <StepButton label={`Raise ${label}`} testId={`${id}-plus`} handlers={plus}>
          <Plus aria-hidden className="size-3.5" />
        </StepButton>
      </div>
    </div>
  );
}

function StepButton({
  label,
  testId,
  handlers,
  children,
}: {
  label: string;
  testId: string;
  handlers: ReturnType<typeof useHoldRepeat>;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      data-testid={testId}
      className="flex size-8 cursor-pointer touch-none select-none items-center justify-center rounded-md border border-border bg-background transition-colors hover:bg-primary/10 focus-visible:outline-2 focus-visible:outline-primary active:bg-primary/20"
      {...handlers}
    >
      {children}
    </button>
  );
}

// Shows the value while not edited; typed text counts once the field is left or Enter is pressed.
function PointField({ id, shown, onCommit }: { id: string; shown: string; onCommit: (text: string) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      id={id}
      data-testid={`${id}-field`}
      inputMode="decimal"
      autoComplete="off"
      spellCheck={false}
      className="w-20 rounded-md border border-border bg-background px-2 py-1 text-center font-mono text-sm tabular-nums focus-visible:outline-2 focus-visible:outline-primary"
      value={draft ?? shown}
      onFocus={() => setDraft(shown)}
      onChange={(event) => setDraft(event.target.value)}
      onBlur={() => {
        if (draft !== null) onCommit(draft);
        setDraft(null);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
      }}
    />
  );
}
