import { Maximize2, Minimize2, RotateCcw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';

import { Button } from '../../components/Button';
import { Switch } from '../../components/Switch';
import { shownControls } from '../../lib/mechanism/fields';
import { clampTravel, frameAt } from '../../lib/mechanism/frames';
import { chartBadge, metrics, TRAVEL_STEP_DEG, travelSliderText, travelText } from '../../lib/mechanism/readouts';
import {
  readReference,
  readSession,
  readSwitch,
  TRAVEL_IN_MM_KEY,
  wideKey,
  writeReference,
  writeSession,
  writeSwitch,
} from '../../lib/mechanism/stored';
import { fillDefaults } from '../../lib/mechanism/stored';
import type { Config, Pedal, PedalDescription } from '../../lib/mechanism/types';
import type { ServerClient } from '../../lib/serverClient';
import type { BrakeCorrection } from '../../lib/brake/correction';
import { BrakeSection } from './BrakeSection';
import { SettingOption, SettingSlider } from './Controls';
import { ForceChart } from './ForceChart';
import { LiveSwitch, useLivePreview } from './LivePreview';
import { Mechanism } from './Mechanism';
import { Metrics } from './Metrics';
import { MySetups } from './MySetups';
import { PreloadMeasure } from './PreloadMeasure';
import { Spacers } from './Spacers';
import { TravelZones } from './TravelZones';
import type { OpenedSetup } from './OpenedSetupDialog';
import { useSolveSession } from './useSolveSession';

const REFERENCE_SET_MS = 900;
const NO_FRAMES: never[] = [];

export interface PedalViewProps {
  pedal: Pedal;
  client: ServerClient;
  description: PedalDescription;
  modelVersion: string;
  // A shared setup handed over from another pedal's view, offered for loading here.
  incoming: { share: OpenedSetup; id: number } | null;
  // The view's tab is the one shown: only then does the live preview follow the pedal.
  shown?: boolean;
}

export function PedalView({ pedal, client, description, modelVersion, incoming, shown = true }: PedalViewProps) {
  const [startState] = useState(() => readSession(pedal, description.defaults));
  const [travel, setTravel] = useState(startState.travel);
  const travelRef = useRef(travel);
  useEffect(() => {
    travelRef.current = travel;
  }, [travel]);
  const [session, view] = useSolveSession(pedal, client, startState.config, travelRef);
  const [inMm, setInMm] = useState(() => readSwitch(TRAVEL_IN_MM_KEY));
  const [wide, setWide] = useState(() => readSwitch(wideKey(pedal)));
  const [reference, setReference] = useState(() => readReference(pedal));
  const [referenceJustSet, setReferenceJustSet] = useState(false);
  const [brakeStartKgf, setBrakeStartKgf] = useState<number | null>(null);

  const config = view?.config ?? startState.config;
  const answer = view?.answer ?? null;
  const limit = answer?.travel?.limitDeg;
  const [brakeCorrection, setBrakeCorrection] = useState<BrakeCorrection | null>(null);
  const live = useLivePreview(pedal, config, view?.sweep ?? NO_FRAMES, brakeCorrection, shown);
  const shownTravel = clampTravel(live.travel ?? travel, limit);
  const frame = view?.preview ?? frameAt(view?.sweep ?? [], shownTravel);
  const radius = answer?.travel?.footRadiusMm;

  const load = useCallback(
    (loaded: Config) => {
      setTravel(0);
      travelRef.current = 0;
      session?.reset(fillDefaults(description.defaults, loaded));
    },
    [session, description.defaults],
  );

  const moveTravel = (deg: number) => {
    setTravel(deg);
    writeSession(pedal, view?.config ?? config, deg);
  };

  const setAsReference = () => {
    const path = answer?.chart?.allPath;
    if (!path) return;
    writeReference(pedal, path, radius);
    setReference({ path, radiusMm: typeof radius === 'number' && radius > 0 ? radius : null });
    setReferenceJustSet(true);
    setTimeout(() => setReferenceJustSet(false), REFERENCE_SET_MS);
  };

  const shownMetrics = metrics(pedal, frame, answer, radius);
  const controls = shownControls(pedal, description);
  // The brake's maximum foot force is the top of its Foot force range, further down.
  const settingSliders = controls.sliders.filter(([field]) => !(pedal === 'brake' && field === 'maxFoot'));
  const badge = chartBadge(pedal, answer, config, frame?.travelDeg ?? 0);

  return (
    <div className="space-y-5">
      <div className={`grid gap-5 ${wide ? '' : 'lg:grid-cols-[minmax(0,22rem)_minmax(0,1fr)]'}`}>
        <section className="space-y-4 rounded-xl border border-border bg-card p-5 shadow-sm" aria-label="Settings">
          <div className="flex flex-wrap items-center gap-2">
            <label className="text-sm" htmlFor={`starting-${pedal}`}>
              Starting points
            </label>
            <select
              id={`starting-${pedal}`}
              data-testid="starting-points"
              value=""
              onChange={(event) => {
                const preset = description.presets.find((entry) => entry.id === event.target.value);
                if (preset) load(preset.config ?? description.defaults);
              }}
              className="min-w-[10rem] rounded-lg border border-border bg-background px-2 py-1 text-sm"
            >
              <option value="">Choose…</option>
              {description.presets.map((preset) => (
                <option key={preset.id} value={preset.id}>
                  {preset.label}
                </option>
              ))}
            </select>
            <Button variant="ghost" className="px-2 py-1" onClick={() => load(description.defaults)} data-testid="reset-defaults">
              <RotateCcw aria-hidden className="size-4" /> Reset defaults
            </Button>
          </div>
          {settingSliders.map(([field, slider]) => (
            <SettingSlider
              key={field}
              field={field}
              slider={slider}
              value={config[field]}
              reach={answer?.sliderReach?.[field]}
              onMove={(value) => session?.moveSlider(field, value, shownTravel)}
              onRelease={() => session?.releaseSlider()}
            >
              {pedal === 'brake' && field === 'preload' && (
                <PreloadMeasure
                  config={config}
                  slider={slider}
                  summary={answer?.summary}
                  correction={brakeCorrection}
                  onUse={(value) => session?.edit({ type: 'set', field, value })}
                />
              )}
            </SettingSlider>
          ))}
          {controls.options.map(([field, option]) => (
            <SettingOption key={field} field={field} option={option} value={config[field]} onChange={(value) => session?.edit({ type: 'set', field, value })} />
          ))}
          {description.tuneActions.length > 0 && (
            <div className="space-y-1.5">
              <div className="flex flex-wrap gap-2">
                {description.tuneActions.map((action) => (
                  <Button key={action.id} variant="outline" className="px-3 py-1.5" onClick={() => session?.tune(action.id)} data-testid={`tune-${action.id}`}>
                    {action.label}
                  </Button>
                ))}
              </div>
              {description.tuneHint && <p className="text-xs text-muted-foreground">{description.tuneHint}</p>}
            </div>
          )}
          {view?.notice && (
            <p data-testid="edit-notice" role="status" className={`text-sm ${view.notice.danger ? 'text-destructive' : 'text-primary'}`}>
              {view.notice.message}
            </p>
          )}
        </section>

        <section className="space-y-4 rounded-xl border border-border bg-card p-5 shadow-sm" aria-label="Mechanism">
          {view?.error && (
            <div role="alert" data-testid="solve-error" className="flex items-center justify-between gap-3 rounded-lg border border-destructive/40 p-3 text-sm text-destructive">
              <span>{view.error}</span>
              <Button variant="outline" className="px-3 py-1" onClick={() => session?.retry()}>
                Retry
              </Button>
            </div>
          )}
          <div className="flex items-center justify-end gap-3">
            {view?.busy && <span className="text-xs text-muted-foreground" data-testid="solving">Solving…</span>}
            <Button
              variant="ghost"
              className="px-2 py-1"
              data-testid="wide-view"
              onClick={() => {
                writeSwitch(wideKey(pedal), !wide);
                setWide(!wide);
              }}
            >
              {wide ? <Minimize2 aria-hidden className="size-4" /> : <Maximize2 aria-hidden className="size-4" />}
              {wide ? 'Narrower view' : 'Wider view'}
            </Button>
          </div>
          <Mechanism pedal={pedal} config={config} frame={frame} answer={answer} restFrame={view?.sweep[0] ?? null} />
          <div className="space-y-1">
            <div className="flex items-center justify-between gap-3 text-sm">
              <label htmlFor={`travel-${pedal}`}>Pedal travel</label>
              <span className="tabular-nums text-muted-foreground" data-testid="travel-text">
                {travelText(shownTravel, radius)}
              </span>
            </div>
            <input
              id={`travel-${pedal}`}
              data-testid="travel-slider"
              type="range"
              min={0}
              max={description.chart.xMaxDeg}
              step={TRAVEL_STEP_DEG}
              value={live.travel ?? travel}
              aria-valuetext={travelSliderText(live.travel ?? travel, radius, inMm)}
              disabled={live.on}
              onChange={(event) => moveTravel(Number(event.target.value))}
              className="w-full accent-[var(--primary)] disabled:opacity-70"
            />
            <TravelZones zones={answer?.travel?.sliderGradient} xMaxDeg={description.chart.xMaxDeg} />
            {live.note && (
              <p className="text-xs text-muted-foreground" data-testid="live-note">
                {live.note}
              </p>
            )}
            <div className="flex items-center justify-end gap-4">
              <LiveSwitch live={live} />
              <Switch
                checked={inMm}
                onCheckedChange={(on) => {
                  writeSwitch(TRAVEL_IN_MM_KEY, on);
                  setInMm(on);
                }}
                aria-label="Travel in mm"
              />
              <span className="ml-2 text-xs text-muted-foreground">mm</span>
            </div>
          </div>
        </section>
      </div>

      <div className="grid gap-5 lg:grid-cols-[minmax(0,1fr)_minmax(0,20rem)]">
        <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm">
          <ForceChart
            answer={answer}
            frame={frame}
            xMaxDeg={description.chart.xMaxDeg}
            yTicksKgf={description.chart.yTicksKgf}
            inMm={inMm}
            reference={reference}
            badge={badge}
            deadBelowKgf={pedal === 'brake' ? brakeStartKgf : null}
          />
          <div className="flex flex-wrap items-center gap-3">
            <Button variant="outline" className="px-3 py-1.5" onClick={setAsReference} disabled={!answer?.chart?.allPath} data-testid="set-reference">
              {referenceJustSet ? 'Reference set' : 'Set as reference'}
            </Button>
            <p className="flex-1 text-xs text-muted-foreground">
              The reference stays in the force chart as a faint line, so you can compare while you change settings. Nothing here is sent to your pedal.
            </p>
          </div>
        </section>
        <Metrics list={shownMetrics} />
      </div>

      {pedal === 'brake' && <Spacers config={config} summary={answer?.summary} onFit={(value) => session?.edit({ type: 'set', field: 'spacerMm', value })} />}
      {pedal === 'brake' && (
        <BrakeSection
          client={client}
          config={config}
          onLoad={load}
          answer={answer}
          sweep={view?.sweep ?? []}
          maxFootSlider={description.sliders.maxFoot}
          onMaxFoot={(kgf, release) => (release ? session?.edit({ type: 'set', field: 'maxFoot', value: kgf }) : session?.moveSlider('maxFoot', kgf, shownTravel))}
          onRelease={() => session?.releaseSlider()}
          onStartForce={setBrakeStartKgf}
          onCorrection={setBrakeCorrection}
        />
      )}
      <MySetups pedal={pedal} config={config} modelVersion={modelVersion} onLoad={load} handedOver={incoming} />
    </div>
  );
}
