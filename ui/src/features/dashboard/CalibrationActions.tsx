import { Crosshair, LoaderCircle, MoveUpRight, Scale } from 'lucide-react';
import { useState } from 'react';

import { BrakeZeroDialog } from '../../components/BrakeZeroDialog';
import { Button } from '../../components/Button';
import { useShowDebug } from '../../components/debug';
import { useLiveValue, useSession, useSessionState } from '../../components/session';
import { endOf, rangeBar, scaleForMax, withPoint } from '../../lib/calibration/fields';
import { minFromMeasurement, stillProblem } from '../../lib/calibration/still';
import { withThousands } from '../../lib/output';
import type { ChannelInfo } from '../../lib/pedal';
import { channelValue } from '../../lib/profile';

// "Set Min" from a still measurement, "Set Max" from the current reading, and with "Advanced Debug" the range
// bar and, for the brake, "Zero Brake".
export function CalibrationActions({ channel }: { channel: ChannelInfo }) {
  const session = useSession();
  const showDebug = useShowDebug();
  const [measuring, setMeasuring] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [zeroDialog, setZeroDialog] = useState(false);
  const isBrake = channel.key === 'ch2';

  const range = () => {
    const { profile } = session.getState();
    return profile
      ? { offset: channelValue(profile.config, channel.index, 'offset'), scale: channelValue(profile.config, channel.index, 'scale') }
      : null;
  };

  async function setMin() {
    setMeasuring(true);
    setProblem(null);
    const results = await session.measureStill([channel.key]);
    setMeasuring(false);
    const result = results?.[channel.key];
    if (!result) return;
    const text = stillProblem(result);
    const before = range();
    if (text || !before) {
      setProblem(text);
      return;
    }
    const after = withPoint(before, 'start', minFromMeasurement(result, isBrake));
    session.setChannelValue(channel.index, 'offset', after.offset);
    session.setChannelValue(channel.index, 'scale', after.scale);
  }

  function setMax() {
    const before = range();
    if (!before) return;
    setProblem(null);
    session.setChannelValue(channel.index, 'scale', scaleForMax(before, session.getLive().raw[channel.key]));
  }

  return (
    <div className="space-y-2">
      <div className="grid grid-cols-2 gap-2">
        <Button variant="outline" className="flex-col gap-0 py-1.5" disabled={measuring} onClick={() => void setMin()} data-testid={`set-min-${channel.key}`}>
          <span className="flex items-center gap-1.5">
            {measuring ? <LoaderCircle aria-hidden className="size-3.5 animate-spin" /> : <Crosshair aria-hidden className="size-3.5" />}
            {measuring ? 'Measuring...' : 'Set Min'}
          </span>
          <span className="text-[0.65rem] text-muted-foreground">Mark 0% Output</span>
        </Button>
        <Button variant="outline" className="flex-col gap-0 py-1.5" onClick={setMax} data-testid={`set-max-${channel.key}`}>
          <span className="flex items-center gap-1.5">
            <MoveUpRight aria-hidden className="size-3.5" />
            Set Max
          </span>
          <span className="text-[0.65rem] text-muted-foreground">Mark 100% Output</span>
        </Button>
      </div>
      {problem && (
        <p role="alert" className="text-xs text-destructive" data-testid={`calibration-problem-${channel.key}`}>
          {problem}
        </p>
      )}
      {showDebug && <RangeBar channel={channel} />}
      {showDebug && isBrake && (
        <>
          <Button variant="ghost" className="w-full text-xs" onClick={() => setZeroDialog(true)} data-testid="zero-brake">
            <Scale aria-hidden className="size-3.5" />
            Zero Brake
          </Button>
          <BrakeZeroDialog open={zeroDialog} onClose={() => setZeroDialog(false)} />
        </>
      )}
    </div>
  );
}

// The range between start and end over the raw window 8,000,000 … 13,000,000, with the live reading.
function RangeBar({ channel }: { channel: ChannelInfo }) {
  const { profile } = useSessionState();
  const reading = useLiveValue((live) => live.raw[channel.key]);
  if (!profile) return null;
  const range = { offset: channelValue(profile.config, channel.index, 'offset'), scale: channelValue(profile.config, channel.index, 'scale') };
  const bar = rangeBar(range, reading);
  return (
    <div className="space-y-1 rounded-md bg-foreground/5 p-2" data-testid={`range-bar-${channel.key}`} title={`${withThousands(range.offset)} … ${withThousands(endOf(range))}`}>
      <div className="relative h-3 rounded-full bg-foreground/10">
        <div className="absolute inset-y-0 rounded-full bg-primary/40" style={{ left: `${bar.bandFrom}%`, width: `${bar.bandTo - bar.bandFrom}%` }} />
        {/* Moved by a transform of a track-wide layer: a new reading re-lays out nothing. */}
        <div className="pointer-events-none absolute inset-0" style={{ transform: `translateX(${bar.marker}%)` }}>
          <div
            className={`absolute -inset-y-0.5 left-0 w-1 -translate-x-1/2 rounded-full ${bar.inside ? 'bg-green-500' : 'bg-red-500'}`}
            data-inside={bar.inside}
          />
        </div>
      </div>
      <div className="flex justify-between font-mono text-[0.65rem] text-muted-foreground">
        <span>MIN</span>
        <span data-testid={`raw-${channel.key}`}>Raw: {withThousands(reading)}</span>
        <span>MAX</span>
      </div>
      <p className="text-center font-mono text-[0.65rem]">
        Active: <span className={bar.inside ? 'text-green-600 dark:text-green-400' : 'text-destructive'}>{bar.inside ? 'YES' : 'NO'}</span>
      </p>
    </div>
  );
}
