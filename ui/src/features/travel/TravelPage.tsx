import { Eye, EyeOff, Pause, Play, Save, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { useBrakeConversion } from '../../components/brakeForce';
import { Button } from '../../components/Button';
import { useLive, useSession, useSessionState } from '../../components/session';
import { ESTIMATED_NOTE, forceText, shownForce } from '../../lib/brake/conversion';
import { COUNTS_PER_KG } from '../../lib/calibration/constants';
import { channelValue } from '../../lib/profile';
import { readText, writeText } from '../../lib/storage';
import {
  emptySlots,
  farEnough,
  forceAxis,
  heightOf,
  parseSavedPlots,
  PLOT_COLORS,
  SAVED_PLOTS_KEY,
  sensorKg,
  throttleTravel,
  type PlotPoint,
  type Slots,
} from '../../lib/travel';
import { CapturePlot } from './CapturePlot';

function loadSlots(): Slots {
  const { slots, problem } = parseSavedPlots(readText(SAVED_PLOTS_KEY));
  if (problem) console.warn(problem);
  return slots;
}

export function TravelPage() {
  const { profile } = useSessionState();
  return (
    <div className="mx-auto max-w-6xl space-y-5 p-5">
      <header className="space-y-1">
        <h1 className="text-2xl">Travel Analyzer (Beta)</h1>
        <p className="text-sm text-muted-foreground">Correlate non-linear brake force against linear physical travel distance.</p>
      </header>
      {profile ? (
        <Analyzer />
      ) : (
        <p className="rounded-xl border border-dashed border-border p-8 text-center text-sm text-muted-foreground">
          Connect your pedals on the Setup page to record brake force against throttle travel.
        </p>
      )}
    </div>
  );
}

function Analyzer() {
  const session = useSession();
  const { profile, brake } = useSessionState();
  const live = useLive();
  const conversion = useBrakeConversion();
  const [recording, setRecording] = useState<PlotPoint[]>([]);
  const [capturing, setCapturing] = useState(false);
  const [slots, setSlots] = useState<Slots>(loadSlots);
  const last = useRef<PlotPoint | undefined>(undefined);

  const pointOf = useCallback(
    (raw: { ch2: number; ch3: number }): PlotPoint | null => {
      const current = session.getState().profile;
      if (!current) return null;
      return {
        x: throttleTravel(raw.ch3, channelValue(current.config, 2, 'offset'), channelValue(current.config, 2, 'scale')),
        yKg: sensorKg(raw.ch2, session.getState().brake.zero),
      };
    },
    [session],
  );

  useEffect(() => {
    if (!capturing) return;
    return session.onReading((reading) => {
      const point = pointOf(reading.raw);
      if (!point || !farEnough(last.current, point)) return;
      last.current = point;
      setRecording((points) => [...points, point]);
    });
  }, [capturing, session, pointOf]);

  const changeSlots = (next: Slots) => {
    setSlots(next);
    writeText(SAVED_PLOTS_KEY, JSON.stringify(next));
  };

  const force = useMemo(
    () => (kg: number) => (conversion ? conversion.footFromRaw(brake.zero + kg * COUNTS_PER_KG) : kg),
    [conversion, brake.zero],
  );
  if (!profile) return null;
  const axis = forceAxis(channelValue(profile.config, 1, 'offset'), channelValue(profile.config, 1, 'scale'), brake.zero, force);
  const livePoint = pointOf(live.raw);

  const clear = () => {
    setCapturing(false);
    setRecording([]);
    last.current = undefined;
  };
  const saveInto = (index: number) => {
    const next = [...slots];
    next[index] = { name: `Plot ${index + 1}`, color: PLOT_COLORS[index]!, points: recording, visible: true, countsPerKg: COUNTS_PER_KG };
    changeSlots(next);
    clear();
  };
  const freeSlot = slots.findIndex((slot) => slot === null);
  const anyVisible = slots.some((slot) => slot?.visible);

  return (
    <div className="grid gap-5 lg:grid-cols-[minmax(0,1fr)_20rem]">
      <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="mapping-capture">
        <header className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h2 className="text-base">Mapping Capture</h2>
            <p className="text-xs text-muted-foreground">Live Telemetry Recording</p>
          </div>
          <div className="flex gap-2">
            <Button variant={capturing ? 'outline' : 'primary'} onClick={() => setCapturing(!capturing)} data-testid="capture">
              {capturing ? <Pause aria-hidden className="size-4" /> : <Play aria-hidden className="size-4" />}
              {capturing ? 'Stop Capture' : 'Start Capture'}
            </Button>
            <Button variant="outline" onClick={clear} aria-label="Clear the recording" title="Clear the recording" data-testid="clear-capture">
              <Trash2 aria-hidden className="size-4" />
            </Button>
          </div>
        </header>
        {!brake.measured && <p className="text-xs text-amber-700 dark:text-amber-400">{ESTIMATED_NOTE}</p>}
        <CapturePlot
          axis={axis}
          yTitle={conversion ? 'Brake Foot Force (kgf)' : 'Brake Sensor Force (kg)'}
          height={(yKg) => heightOf(yKg, axis, force)}
          recording={recording}
          overlays={slots}
          live={livePoint}
          marker={
            livePoint && [
              `BRK: ${forceText(shownForce(live.raw.ch2, brake, conversion), 'lower')}`,
              `ACC: ${Math.round(livePoint.x)}%`,
            ]
          }
        />
        <p className="text-xs text-muted-foreground" data-testid="recorded-points">
          {recording.length} points recorded
        </p>
      </section>

      <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="saved-overlays">
        <h2 className="text-base">Saved Overlays</h2>
        <Button className="w-full" disabled={recording.length === 0 || freeSlot < 0} onClick={() => saveInto(freeSlot)} data-testid="save-plot">
          <Save aria-hidden className="size-4" />
          Save Active Plot
        </Button>
        <ul className="space-y-2">
          {slots.map((slot, index) => (
            <li key={index} className="rounded-lg border border-border p-2" data-testid={`slot-${index + 1}`}>
              {slot ? (
                <div className="space-y-2">
                  <div className="flex items-center gap-1">
                    <input
                      aria-label={`Name of slot ${index + 1}`}
                      value={slot.name}
                      onChange={(event) => changeSlots(slots.map((s, i) => (i === index && s ? { ...s, name: event.target.value } : s)))}
                      className="min-w-0 flex-1 rounded-md border border-border bg-background px-2 py-1 text-sm"
                    />
                    <Button
                      variant="ghost"
                      className="px-2"
                      aria-label={slot.visible ? 'Hide' : 'Show'}
                      onClick={() => changeSlots(slots.map((s, i) => (i === index && s ? { ...s, visible: !s.visible } : s)))}
                    >
                      {slot.visible ? <Eye aria-hidden className="size-4" /> : <EyeOff aria-hidden className="size-4" />}
                    </Button>
                    <Button variant="ghost" className="px-2" aria-label="Delete" onClick={() => changeSlots(slots.map((s, i) => (i === index ? null : s)))}>
                      <Trash2 aria-hidden className="size-4" />
                    </Button>
                  </div>
                  <div className="flex gap-1.5" role="radiogroup" aria-label={`Colour of slot ${index + 1}`}>
                    {PLOT_COLORS.map((color) => (
                      <button
                        key={color}
                        type="button"
                        role="radio"
                        aria-checked={slot.color === color}
                        aria-label={color}
                        onClick={() => changeSlots(slots.map((s, i) => (i === index && s ? { ...s, color } : s)))}
                        className={`size-5 cursor-pointer rounded-full ${slot.color === color ? 'ring-2 ring-foreground ring-offset-2 ring-offset-card' : ''}`}
                        style={{ background: color }}
                      />
                    ))}
                  </div>
                </div>
              ) : (
                <p className="text-sm text-muted-foreground">Slot {index + 1}</p>
              )}
            </li>
          ))}
        </ul>
        <div className="grid grid-cols-2 gap-2">
          <Button variant="outline" onClick={() => changeSlots(slots.map((s) => s && { ...s, visible: !anyVisible }))}>
            {anyVisible ? 'Hide All' : 'Show All'}
          </Button>
          <Button variant="outline" onClick={() => changeSlots(emptySlots())}>
            Delete All
          </Button>
        </div>
      </section>
    </div>
  );
}
