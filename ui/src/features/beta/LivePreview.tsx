import { Radio } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { useSession, useSessionState } from '../../components/session';
import { Switch } from '../../components/Switch';
import type { BrakeCorrection } from '../../lib/brake/correction';
import { LEGACY_CORRECTION_KEY, legacyCorrection } from '../../lib/mechanism/footRange';
import { BRAKE_SMOOTHING_READINGS, liveBrakeTravel, liveTravelFromInput, mean, type LiveCorrection } from '../../lib/mechanism/live';
import { LIVE_PREVIEW_KEY, readSwitch, writeSwitch } from '../../lib/mechanism/stored';
import type { Config, Frame, Pedal } from '../../lib/mechanism/types';
import { CHANNELS } from '../../lib/pedal';
import { channelValue } from '../../lib/profile';
import { readJson } from '../../lib/storage';

const CHANNEL_OF: Record<Pedal, (typeof CHANNELS)[number]> = { clutch: CHANNELS[0]!, brake: CHANNELS[1]!, throttle: CHANNELS[2]! };
// Finer than the travel slider's step, coarse enough that a steady foot doesn't redraw the mechanism.
const TRAVEL_RESOLUTION_DEG = 0.01;

export interface LivePreview {
  // The switch is on and the pedal can be followed.
  on: boolean;
  usable: boolean;
  // The travel the pedal is at, or null while it can't be worked out.
  travel: number | null;
  note: string | null;
  setOn: (on: boolean) => void;
}

// The live preview of one view: the virtual pedal's travel following the real one.
// A hidden view doesn't follow: nobody sees it, and it would redraw its mechanism with every reading.
export function useLivePreview(
  pedal: Pedal,
  config: Config,
  sweep: readonly Frame[],
  pageCorrection: BrakeCorrection | null,
  shown: boolean,
): LivePreview {
  const session = useSession();
  const { status, profile, brake } = useSessionState();
  const [wanted, setWanted] = useState(() => readSwitch(LIVE_PREVIEW_KEY));
  const [travel, setTravel] = useState<number | null>(null);

  // The switch is shared by the three views: one turned on turns on all.
  useEffect(() => {
    const onStorage = () => setWanted(readSwitch(LIVE_PREVIEW_KEY));
    window.addEventListener(LIVE_SWITCHED_EVENT, onStorage);
    return () => window.removeEventListener(LIVE_SWITCHED_EVENT, onStorage);
  }, []);

  const usable = status === 'connected' && profile !== null;
  const on = wanted && usable;
  const channel = CHANNEL_OF[pedal];
  const correction: LiveCorrection | null = useMemo(
    () => (pageCorrection ? { correction: pageCorrection, taredAtRest: false } : pedal === 'brake' ? legacyCorrection(readJson(LEGACY_CORRECTION_KEY)) : null),
    [pageCorrection, pedal],
  );

  let note: string | null = null;
  let follows = on;
  if (on && pedal === 'brake') {
    if (!brake.measured) {
      note = "The live preview needs your brake's zero point first: Measure zero point, under Foot force mode below.";
      follows = false;
    } else if (!correction) {
      note = 'The live preview starts once the foot force calibration below is ready.';
      follows = false;
    } else note = 'Following your pedal: the foot force on it (from the brake sensor) moves it to the travel where this setup needs that force.';
  } else if (on) {
    const endStop = typeof config.endStop === 'number' ? config.endStop : 0;
    note = `Following your pedal: its input before the response curve, 0 to 100 %, moves it from 0° to the travel end-stop (${endStop}°).`;
  }

  const offset = profile ? channelValue(profile.config, channel.index, 'offset') : 0;
  const scale = profile ? channelValue(profile.config, channel.index, 'scale') : 0;
  useEffect(() => {
    if (!follows || !shown) return;
    const recent: number[] = [];
    const show = (deg: number | null) => setTravel(deg === null ? null : Math.round(deg / TRAVEL_RESOLUTION_DEG) * TRAVEL_RESOLUTION_DEG);
    return session.onReading(({ raw, received }) => {
      if (!received) return;
      const reading = raw[channel.key];
      if (pedal !== 'brake') {
        show(liveTravelFromInput(reading, offset, scale, config.endStop));
        return;
      }
      recent.push(reading);
      if (recent.length > BRAKE_SMOOTHING_READINGS) recent.shift();
      const smoothed = mean(recent);
      show(smoothed === null || !correction ? null : liveBrakeTravel(smoothed, brake.zero, correction, sweep));
    });
  }, [follows, shown, session, channel.key, pedal, offset, scale, config.endStop, correction, brake.zero, sweep]);

  return {
    on,
    usable,
    travel: follows ? travel : null,
    note,
    setOn: (next) => {
      writeSwitch(LIVE_PREVIEW_KEY, next);
      setWanted(next);
      window.dispatchEvent(new Event(LIVE_SWITCHED_EVENT));
    },
  };
}

const LIVE_SWITCHED_EVENT = 'vkt:live-preview-switched';

export function LiveSwitch({ live }: { live: LivePreview }) {
  return (
    <label
      className={`flex items-center gap-2 text-xs ${live.usable ? '' : 'text-muted-foreground'}`}
      title={live.usable ? undefined : 'Connect your pedal to use the live preview'}
      data-testid="live-preview"
    >
      <Switch checked={live.on} disabled={!live.usable} onCheckedChange={live.setOn} aria-label="Live" data-testid="live-preview-switch" />
      <Radio aria-hidden className={`size-3.5 ${live.on ? 'text-primary' : ''}`} /> Live
    </label>
  );
}
