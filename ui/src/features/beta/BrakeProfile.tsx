import { useEffect, useState } from 'react';
import { Link } from 'react-router-dom';

import { useBrakeForce } from '../../components/brakeForce';
import { Button } from '../../components/Button';
import { useSession, useSessionState } from '../../components/session';
import { correctionConversion } from '../../lib/brake/conversion';
import type { BrakeCorrection } from '../../lib/brake/correction';
import {
  conversionFailedText,
  convertPoints,
  LIMITED_TEXT,
  NO_EARLIER_BUILD_TEXT,
  otherOldText,
  profileState,
  readProfileSetups,
  recordedBuild,
  settle,
  writeProfileSetups,
  type PedalProfileSetups,
  type Points,
} from '../../lib/brake/profileSetups';
import type { PedalBrakeSetup } from '../../lib/brake/setups';
import type { BrakeForceConversion } from '../../lib/calibration/forceConversion';
import { COUNTS_PER_KG } from '../../lib/calibration/constants';
import { errorText } from '../../lib/errorText';
import { sameBuild } from '../../lib/mechanism/brakeBuild';
import { copyClampText, copyRange, sendPoints, type FootRange } from '../../lib/mechanism/footRange';
import type { Config } from '../../lib/mechanism/types';
import { displayName } from '../../lib/presetNames';
import type { PedalSession, SessionState } from '../../lib/session/pedalSession';

export type Note = { text: string; problem: boolean } | null;

const BRAKE = 1;
const pointsOf = (profile: SessionState['profile']): Points | null =>
  profile ? { offset: profile.config.ch2_offset, scale: profile.config.ch2_scale } : null;

function putPoints(session: PedalSession, points: Points) {
  session.setChannelValue(BRAKE, 'offset', points.offset);
  session.setChannelValue(BRAKE, 'scale', points.scale);
}

const storedEntry = (pedalId: string | null): PedalProfileSetups | null => (pedalId ? (readProfileSetups()[pedalId] ?? null) : null);

// Recording a new build moves the loaded profile's points so that it feels as before; every other profile is
// remembered as made for the earlier build. With no earlier build known the profiles keep their points.
export function convertOnRecord(session: PedalSession, state: SessionState, from: PedalBrakeSetup | null, to: PedalBrakeSetup): Note {
  const { pedalId, profile, loadedSlot, presetNames, brake } = state;
  if (!pedalId) return null;
  const result = recordedBuild({
    entry: storedEntry(pedalId),
    known: from,
    next: to,
    slots: presetNames.map((_, index) => index + 1),
    loadedSlot,
    points: pointsOf(profile),
    zero: brake.zero,
  });
  if (result.outcome === 'noEarlierBuild') return { text: NO_EARLIER_BUILD_TEXT, problem: false };
  writeProfileSetups(pedalId, result.entry);
  if (result.points) putPoints(session, result.points);
  if (result.outcome === 'failed') return { text: conversionFailedText(loadedSlot, displayName(presetNames[loadedSlot - 1], loadedSlot)), problem: true };
  return result.outcome === 'limited' ? { text: LIMITED_TEXT, problem: true } : null;
}

function rangeOf(conversion: BrakeForceConversion | null, points: Points, zero: number): string {
  if (!conversion) return `${((points.offset - zero) / COUNTS_PER_KG).toFixed(1)} → ${((points.offset + points.scale - zero) / COUNTS_PER_KG).toFixed(1)} kg`;
  const low = Math.max(conversion.restFootKgf, conversion.footFromRaw(points.offset));
  const high = conversion.footFromRaw(points.offset + points.scale);
  return `${low.toFixed(1)} → ${high.toFixed(1)} kgf`;
}

// The loaded profile against the brake: its range in foot force, Send and Copy between it and the range above,
// and keeping its feel when it was made for an earlier build.
export function BrakeProfile({
  config,
  correction,
  isBuilt,
  range,
  rangeResolved,
  onCopy,
  onMeasureZero,
}: {
  config: Config;
  // The correction of the setup on the page, once it matches it.
  correction: BrakeCorrection | null;
  isBuilt: boolean;
  range: FootRange | null;
  // An automatic start is known (the sweep of this setup is in).
  rangeResolved: boolean;
  onCopy: (start: number, maxFoot: number) => void;
  onMeasureZero: () => void;
}) {
  const session = useSession();
  const state = useSessionState();
  const { profile, saved, dirty, loadedSlot, presetNames, pedalId, brake, status } = state;
  const brakeForce = useBrakeForce();
  const { pedalSetup, conversion } = brakeForce;
  const [note, setNote] = useState<Note>(null);
  const [storeVersion, setStoreVersion] = useState(0);
  const name = displayName(presetNames[loadedSlot - 1], loadedSlot);
  const edited = pointsOf(profile);
  const savedPoints = pointsOf(saved);

  // A conversion that was applied, or points changed since, settle the loaded profile on the build it has now.
  void storeVersion;
  const stored = storedEntry(pedalId);
  const entry = stored && pedalSetup ? settle(stored, loadedSlot, savedPoints, pedalSetup, sameBuild) : stored;
  const settledText = JSON.stringify(entry);
  useEffect(() => {
    if (pedalId && JSON.stringify(storedEntry(pedalId)) !== settledText) writeProfileSetups(pedalId, JSON.parse(settledText) as PedalProfileSetups | null);
  }, [pedalId, settledText]);
  const mine = entry ? profileState(entry, loadedSlot, pedalSetup, sameBuild, edited) : 'current';
  const othersOld = entry
    ? presetNames.filter((_, index) => index + 1 !== loadedSlot && profileState(entry, index + 1, pedalSetup, sameBuild) === 'old').length
    : 0;

  const connected = status === 'connected' && profile !== null;
  const sendReady = connected && range !== null && range.problem === null && correction !== null && brake.measured && isBuilt && rangeResolved;
  const copyReady = connected && isBuilt && conversion !== null && edited !== null && edited.scale > 0;

  const send = () => {
    if (!sendReady || !correction || !range) return;
    putPoints(session, sendPoints(correction, brake.zero, false, range.startKgf, range.fullKgf));
    try {
      brakeForce.rememberPedalSetup({ config, correction, taredAtRest: false });
    } catch (error) {
      setNote({ text: errorText(error), problem: true });
      return;
    }
    // Sent for the build it has now: the profile no longer waits for its feel to be kept.
    if (entry && pedalId) {
      const profiles = { ...entry.profiles };
      delete profiles[String(loadedSlot)];
      const left = Object.values(profiles).some((value) => value.update || !sameBuild(value.setup.config, config));
      writeProfileSetups(pedalId, left ? { ...entry, profiles } : null);
      setStoreVersion((n) => n + 1);
    }
    setNote(null);
  };

  const copy = () => {
    if (!copyReady || !conversion || !edited) return;
    const zeroFoot = Math.max(conversion.restFootKgf, conversion.footFromRaw(edited.offset));
    const fullFoot = conversion.footFromRaw(edited.offset + edited.scale);
    const copied = copyRange(zeroFoot, fullFoot);
    onCopy(copied.start, copied.maxFoot);
    setNote(copied.clampedFrom === null ? null : { text: copyClampText(name, copied.clampedFrom, copied.maxFoot), problem: false });
  };

  const keepFeel = () => {
    if (!entry || !pedalId || !pedalSetup || !edited) return;
    const from = entry.profiles[String(loadedSlot)]?.setup;
    if (!from) return;
    const result = convertPoints(edited, from, pedalSetup, brake.zero);
    if (!result.ok) {
      setNote({ text: conversionFailedText(loadedSlot, name), problem: true });
      return;
    }
    putPoints(session, result.points);
    writeProfileSetups(pedalId, {
      ...entry,
      profiles: { ...entry.profiles, [String(loadedSlot)]: { setup: from, update: { before: edited, after: result.points, setup: pedalSetup } } },
    });
    setStoreVersion((n) => n + 1);
    setNote(result.limited ? { text: LIMITED_TEXT, problem: true } : null);
  };

  const stopReminding = () => {
    if (!entry || !pedalId) return;
    const kept = entry.profiles[String(loadedSlot)];
    const left = kept && (kept.update || (pedalSetup && !sameBuild(kept.setup.config, pedalSetup.config)));
    writeProfileSetups(pedalId, left ? { ...entry, profiles: { [String(loadedSlot)]: kept } } : null);
    setStoreVersion((n) => n + 1);
  };

  const tryingConversion = !isBuilt && correction ? correctionConversion(correction, brake.zero, false, 'pedalSetup') : null;

  return (
    <div className="space-y-3" data-testid="brake-profile">
      {status !== 'connected' && (
        <p className="text-sm text-muted-foreground" data-testid="profile-connect">
          Connect your pedal to put this range into its loaded profile, or take the range from it.
        </p>
      )}
      {edited && (
        <div className="space-y-1 text-sm">
          <p data-testid="profile-range" className="tabular-nums">
            {rangeOf(conversion, edited, brake.zero)}
            {dirty && (
              <>
                {' · not applied yet · '}
                <Link to="/dashboard" className="text-primary underline underline-offset-2">
                  Apply on Calibration &amp; Curves
                </Link>
              </>
            )}
          </p>
          {tryingConversion && (
            <p data-testid="profile-range-trying" className="tabular-nums text-muted-foreground">
              With the settings above: {rangeOf(tryingConversion, edited, brake.zero)}
            </p>
          )}
        </div>
      )}
      {status === 'connected' && !brake.measured && (
        <p className="flex flex-wrap items-center gap-3 text-sm">
          First measure your brake&apos;s zero point, with the spring assembly removed.
          <Button variant="outline" className="px-3 py-1" onClick={onMeasureZero} data-testid="profile-measure-zero">
            Measure zero point
          </Button>
        </p>
      )}
      {profile && (
        <div className="flex flex-wrap gap-2">
          <Button className="px-3 py-1.5" disabled={!sendReady} onClick={send} data-testid="send-to-profile">
            Send to {name}
          </Button>
          <Button variant="outline" className="px-3 py-1.5" disabled={!copyReady} onClick={copy} data-testid="copy-from-profile">
            Copy from {name}
          </Button>
        </div>
      )}
      {mine === 'old' && (
        <div className="flex flex-wrap items-center gap-3 rounded-lg border border-amber-500/50 bg-amber-500/10 p-3 text-sm" data-testid="profile-old">
          <span className="flex-1">{name} was set up for how your brake was built before.</span>
          <Button variant="outline" className="px-3 py-1" disabled={dirty} onClick={keepFeel} data-testid="keep-feel">
            Keep its feel
          </Button>
        </div>
      )}
      {othersOld > 0 && (
        <p className="flex flex-wrap items-center gap-3 text-sm text-muted-foreground" data-testid="others-old">
          {otherOldText(othersOld)}
          <Button variant="ghost" className="px-2 py-1" onClick={stopReminding} data-testid="stop-reminding">
            Stop reminding me
          </Button>
        </p>
      )}
      {note && (
        <p role={note.problem ? 'alert' : 'status'} data-testid="brake-profile-note" className={`text-sm ${note.problem ? 'text-destructive' : 'text-primary'}`}>
          {note.text}
        </p>
      )}
    </div>
  );
}
