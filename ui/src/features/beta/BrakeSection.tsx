import { AlertTriangle, Gauge, LoaderCircle } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { useBrakeForce } from '../../components/brakeForce';
import { BrakeZeroDialog } from '../../components/BrakeZeroDialog';
import { Button } from '../../components/Button';
import { useSession, useSessionState } from '../../components/session';
import { footForceModeActive } from '../../lib/brake/conversion';
import { buildLinearization, isBrakeCorrection, type BrakeCorrection } from '../../lib/brake/correction';
import { sameLinearization } from '../../lib/brake/linearization';
import { errorText } from '../../lib/errorText';
import { hasFeature } from '../../lib/firmware';
import {
  buildKey,
  changedRows,
  CorrectionRequests,
  LINEARIZATION_SOURCES_KEY,
  PAGE_CORRECTION_KEY,
  sameBuild,
  setupRows,
  tableIdKey,
} from '../../lib/mechanism/brakeBuild';
import type { Config, Frame, SliderDescription, SolveAnswer } from '../../lib/mechanism/types';
import { displayName } from '../../lib/presetNames';
import type { ServerClient } from '../../lib/serverClient';
import { readJson, writeText } from '../../lib/storage';
import { BrakeCalibrationCharts } from './BrakeCalibrationCharts';
import { BrakeProfile, convertOnRecord } from './BrakeProfile';
import { FootForceRange } from './FootForceRange';
import { useFootRange } from './useFootRange';

type CorrectionState = { config: Config; correction: BrakeCorrection } | { config: Config; error: string } | { config: Config; pending: true } | null;

function storedPageCorrection(): CorrectionState {
  try {
    const stored = JSON.parse(sessionStorage.getItem(PAGE_CORRECTION_KEY) ?? 'null') as { table?: unknown } | null;
    return stored && isBrakeCorrection(stored.table) ? { config: stored.table.config, correction: stored.table } : null;
  } catch {
    return null;
  }
}

const sources = () => {
  const stored = readJson(LINEARIZATION_SOURCES_KEY);
  return typeof stored === 'object' && stored !== null && !Array.isArray(stored) ? (stored as Record<string, { config?: Config }>) : {};
};

// The brake's ties to the real pedal: how it is built now, and foot force mode for that build.
export function BrakeSection({
  client,
  config,
  onLoad,
  answer,
  sweep,
  maxFootSlider,
  onMaxFoot,
  onRelease,
  onStartForce,
  onCorrection,
}: {
  client: ServerClient;
  config: Config;
  onLoad: (config: Config) => void;
  answer: SolveAnswer | null;
  sweep: readonly Frame[];
  maxFootSlider: SliderDescription | undefined;
  onMaxFoot: (kgf: number, release: boolean) => void;
  onRelease: () => void;
  // Where the brake starts, for the force chart's dead zone.
  onStartForce: (kgf: number | null) => void;
  // The correction for the configuration shown, or null while there is none: the preload measurement and the
  // live preview use it too.
  onCorrection?: (correction: BrakeCorrection | null) => void;
}) {
  const session = useSession();
  const sessionState = useSessionState();
  const { status, firmware, brake, pedalId, loadedSlot, presetNames } = sessionState;
  const brakeForce = useBrakeForce();
  const { pedalSetup, standard } = brakeForce;
  const [correction, setCorrection] = useState<CorrectionState>(storedPageCorrection);
  const [silencedFor, setSilencedFor] = useState<string | null>(null);
  const [note, setNote] = useState<{ text: string; problem: boolean } | null>(null);
  const [modeNote, setModeNote] = useState<{ text: string; problem: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const [zeroOpen, setZeroOpen] = useState(false);

  const requests = useMemo(
    () =>
      new CorrectionRequests<BrakeCorrection>(
        (asked) => client.correction({ config: asked }),
        (outcome) => {
          if ('correction' in outcome) {
            try {
              sessionStorage.setItem(PAGE_CORRECTION_KEY, JSON.stringify({ table: outcome.correction, taredAtRest: false }));
            } catch {
              // The correction is asked for again on the next visit.
            }
            setCorrection({ config: outcome.config, correction: outcome.correction });
          } else if ('error' in outcome) setCorrection({ config: outcome.config, error: errorText(outcome.error) });
          else setCorrection((before) => (before && 'correction' in before && sameBuild(before.config, outcome.config) ? before : outcome));
        },
      ),
    [client],
  );
  useEffect(() => () => requests.dispose(), [requests]);
  useEffect(() => requests.change(config), [requests, config]);

  const connected = status === 'connected';
  const built = pedalSetup?.config ?? standard?.config ?? null;
  const isBuilt = built !== null && sameBuild(built, config);
  // "Just trying" holds until the build changes: moving the range or the tilts doesn't bring the warning back.
  const buildText = buildKey(config);
  const silenced = silencedFor === buildText;
  const ready = correction && 'correction' in correction && sameBuild(correction.config, config) ? correction.correction : null;
  const rows = built ? changedRows(built, config) : [];
  useEffect(() => onCorrection?.(ready), [onCorrection, ready]);
  // Without a pedal there is no loaded profile to name.
  const profileName = sessionState.profile ? displayName(presetNames[loadedSlot - 1], loadedSlot) : null;

  const foot = useFootRange({ config, answer, sweep, correction: ready, maxFootSlider });
  useEffect(() => onStartForce(foot.range?.startKgf ?? null), [foot.range?.startKgf, onStartForce]);
  const charts = ready ? { correction: ready, taredAtRest: false, range: foot.range } : foot.legacy;

  const record = () => {
    if (!ready || !pedalId) return;
    const knewBefore = pedalSetup;
    brakeForce.rememberPedalSetup({ config, correction: ready, taredAtRest: false });
    setNote(convertOnRecord(session, sessionState, knewBefore, { config, correction: ready, taredAtRest: false, savedAt: new Date().toISOString() }));
  };

  return (
    <>
      {maxFootSlider && foot.range && (
        <FootForceRange
          slider={maxFootSlider}
          maxFoot={foot.maxFoot}
          setting={foot.setting}
          range={foot.range}
          padGapKgf={foot.padGapKgf}
          padGapFitted={config.ptd === true}
          onStart={foot.setSetting}
          onMaxFoot={(kgf) => onMaxFoot(kgf, false)}
          onRelease={onRelease}
        />
      )}
      {charts?.range && (
        <BrakeCalibrationCharts
          correction={charts.correction}
          taredAtRest={charts.taredAtRest}
          zero={brake.zero}
          startKgf={charts.range.startKgf}
          fullKgf={charts.range.fullKgf}
          connected={connected}
          footForceMode={brakeForce.footForceMode}
        />
      )}
      <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="your-brake-now">
        <h2 className="text-base">Your brake now{profileName && ` · ${profileName}`}</h2>
        {!isBuilt && built && !silenced && (
          <div className="space-y-3 rounded-lg border border-amber-500/50 bg-amber-500/10 p-3 text-sm" data-testid="not-built">
            <p className="flex items-center gap-2">
              <AlertTriangle aria-hidden className="size-4 text-amber-500" />
              Not how your brake is built{pedalSetup ? '' : ' (VKT standard assumed)'}
            </p>
            <ul className="space-y-0.5" data-testid="changed-rows">
              {rows.map((row) => (
                <li key={row.label}>
                  {row.label}: <span className="text-muted-foreground">{row.before}</span> → {row.after}
                </li>
              ))}
            </ul>
            <div className="flex flex-wrap gap-2">
              <Button className="px-3 py-1.5" onClick={record} disabled={!ready || !pedalId} data-testid="record-build">
                My pedal is built like this now
              </Button>
              <Button variant="outline" className="px-3 py-1.5" onClick={() => setSilencedFor(buildText)}>
                Just trying
              </Button>
              <Button variant="outline" className="px-3 py-1.5" onClick={() => onLoad({ ...config, ...built })} data-testid="back-to-built">
                Back to how it&apos;s built
              </Button>
            </div>
          </div>
        )}
        {!isBuilt && silenced && (
          <p className="text-sm text-muted-foreground">Trying settings: Send, Copy and Foot force mode wait until they match how your brake is built.</p>
        )}
        {correction && 'pending' in correction && <p className="text-xs text-muted-foreground">Calculating for this setup…</p>}
        {correction && 'error' in correction && <p className="text-sm text-destructive">Can&apos;t convert for this setup: {correction.error}</p>}
        <BrakeProfile
          config={config}
          correction={ready}
          isBuilt={isBuilt}
          range={foot.range}
          rangeResolved={foot.resolved}
          onCopy={(start, maxFoot) => {
            foot.setSetting(start);
            onMaxFoot(maxFoot, true);
          }}
          onMeasureZero={() => setZeroOpen(true)}
        />
        {note && (
          <p role={note.problem ? 'alert' : 'status'} className={`text-sm ${note.problem ? 'text-destructive' : 'text-primary'}`} data-testid="brake-build-note">
            {note.text}
          </p>
        )}
      </section>
      <FootForceMode
        connected={connected}
        firmwareVersion={firmware?.version ?? null}
        supported={hasFeature(firmware, 'brakeLinearization')}
        measured={brake.measured}
        table={brake.linearization}
        active={footForceModeActive(hasFeature(firmware, 'brakeLinearization'), brake)}
        correction={ready}
        config={config}
        isBuilt={isBuilt}
        busy={busy}
        onMeasureZero={() => setZeroOpen(true)}
        onWrite={async (enabled) => {
          if (!ready) return;
          setBusy(true);
          try {
            if (enabled) {
              const table = buildLinearization(ready);
              const all = sources();
              all[tableIdKey(table.tableId)] = { config, modelVersion: ready.modelVersion, savedAt: new Date().toISOString() } as { config: Config };
              writeText(LINEARIZATION_SOURCES_KEY, JSON.stringify(all));
              if (pedalId) brakeForce.rememberPedalSetup({ config, correction: ready, taredAtRest: false });
              await session.writeBrakeLinearization(table);
              setModeNote({ text: 'Saved on your pedal. It works right away, for every profile, on any computer.', problem: false });
            } else if (brake.linearization) {
              await session.writeBrakeLinearization({ ...brake.linearization, enabled: false });
              setModeNote({ text: 'Foot force mode is off. The brake follows the sensor in a straight line again.', problem: false });
            }
          } catch (error) {
            setModeNote({ text: errorText(error), problem: true });
          } finally {
            setBusy(false);
          }
        }}
        note={modeNote}
      />
      <BrakeZeroDialog open={zeroOpen} onClose={() => setZeroOpen(false)} />
    </>
  );
}

function FootForceMode({
  connected,
  firmwareVersion,
  supported,
  measured,
  table,
  active,
  correction,
  config,
  isBuilt,
  busy,
  onMeasureZero,
  onWrite,
  note,
}: {
  connected: boolean;
  firmwareVersion: string | null;
  supported: boolean;
  measured: boolean;
  table: Parameters<typeof sameLinearization>[0] | null;
  active: boolean;
  correction: BrakeCorrection | null;
  config: Config;
  isBuilt: boolean;
  busy: boolean;
  onMeasureZero: () => void;
  onWrite: (enabled: boolean) => Promise<void>;
  note: { text: string; problem: boolean } | null;
}) {
  let body: React.ReactNode;
  let actions = false;
  if (!connected) body = 'Connect your pedal to use foot force mode.';
  else if (firmwareVersion === null) body = 'Checking your pedal…';
  else if (!supported)
    body = `Foot force mode needs pedal firmware 1.1.0 or newer; your pedal runs ${firmwareVersion}. After a firmware update (System & Diagnostics), you can turn it on here.`;
  else if (!measured)
    body = (
      <span className="flex flex-wrap items-center gap-3">
        Foot force mode needs your brake&apos;s zero point too: Measure zero point, above.
        <Button variant="outline" className="px-3 py-1" onClick={onMeasureZero} data-testid="measure-zero">
          Measure zero point
        </Button>
      </span>
    );
  else {
    actions = true;
    const mine = correction ? buildLinearization(correction) : null;
    const source = table ? sources()[tableIdKey(table.tableId)] : undefined;
    if (active && table && mine && sameLinearization(table, mine)) {
      body = (
        <>
          <b>On</b> for this setup: between 0 % and 100 % your brake follows your foot force one-to-one.
        </>
      );
    } else if (active && table && ((mine && table.tableId === mine.tableId) || (source?.config && sameBuild(source.config, config)))) {
      body = (
        <>
          <b>On for this setup, but built with an older sensor calibration or calculation</b>. Update it.
        </>
      );
    } else if (active) {
      body = (
        <>
          <b>On, but for other mechanical settings</b>
          {source?.config ? ' (below)' : ''}. Update it for the setup above.
          {source?.config && (
            <ul className="mt-1 text-xs text-muted-foreground">
              {setupRows(source.config).map((row) => (
                <li key={row.label}>
                  {row.label}: {row.value}
                </li>
              ))}
            </ul>
          )}
        </>
      );
    } else {
      body = (
        <>
          <b>When off</b>, the brake follows the sensor. At deeper pedal travel your foot has to push much harder than the sensor shows.
        </>
      );
    }
  }
  const upToDate = active && table && correction && sameLinearization(table, buildLinearization(correction));
  return (
    <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="foot-force-mode-section">
      <h2 className="flex items-center gap-2 text-base">
        <Gauge aria-hidden className="size-4 text-primary" /> Foot force mode
      </h2>
      <div className="text-sm" data-testid="foot-force-mode-state">
        {body}
      </div>
      {actions &&
        (isBuilt ? (
          <div className="flex flex-wrap gap-2">
            {!upToDate && (
              <Button className="px-3 py-1.5" disabled={busy || !correction} onClick={() => void onWrite(true)} data-testid="foot-force-on">
                {busy && <LoaderCircle aria-hidden className="size-4 animate-spin" />}
                {active ? 'Update for this setup' : 'Turn on for this setup'}
              </Button>
            )}
            {active && (
              <Button variant="outline" className="px-3 py-1.5" disabled={busy} onClick={() => void onWrite(false)} data-testid="foot-force-off">
                Turn off
              </Button>
            )}
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">Its table is built for how your brake is built, and the settings above aren&apos;t: see Your brake now.</p>
        ))}
      {note && (
        <p role={note.problem ? 'alert' : 'status'} data-testid="foot-force-mode-note" className={`text-sm ${note.problem ? 'text-destructive' : 'text-primary'}`}>
          {note.text}
        </p>
      )}
    </section>
  );
}
