import { AlertTriangle, LoaderCircle } from 'lucide-react';
import { useState } from 'react';

import { useBrakeForce } from '../../components/brakeForce';
import { useShowDebug } from '../../components/debug';
import { useLiveValue, useSession, useSessionState } from '../../components/session';
import { Switch } from '../../components/Switch';
import { Tooltip } from '../../components/Tooltip';
import { ESTIMATED_NOTE, forceText, shownForce } from '../../lib/brake/conversion';
import { tableIdOf } from '../../lib/brake/correction';
import { isValidLinearization } from '../../lib/brake/linearization';
import { conversionDescription } from '../../lib/calibration/forceConversion';
import { errorText } from '../../lib/errorText';

// The force on the brake now, next to the card's title.
export function BrakeForceReadout() {
  const { brake } = useSessionState();
  const raw = useLiveValue((live) => live.raw.ch2);
  const { conversion } = useBrakeForce();
  return (
    <Tooltip text={conversionDescription(conversion)}>
      <span
        tabIndex={0}
        data-testid="brake-force"
        className="whitespace-nowrap rounded-md bg-primary/10 px-2 py-0.5 font-mono text-sm tabular-nums text-primary"
      >
        {forceText(shownForce(raw, brake, conversion))}
      </span>
    </Tooltip>
  );
}

// Under the brake's range rows: the estimate note while the zero is not measured, and foot force mode.
export function BrakeExtras() {
  const { brake } = useSessionState();
  return (
    <>
      {!brake.measured && (
        <p className="text-xs text-amber-700 dark:text-amber-400" data-testid="brake-estimated">
          {ESTIMATED_NOTE}
        </p>
      )}
      <FootForceMode />
    </>
  );
}

const SWITCH_TOOLTIP = {
  on: 'On: between Min and Max the brake follows the force of your foot. Off: it follows the sensor in a straight line.',
  off: 'Off: the brake follows the sensor in a straight line. On: the pedal uses its foot force table again.',
};
const SETUP_MISMATCH =
  'The foot force table on your pedal was built for other mechanical settings than your brake setup on the Mechanical Setup page. Update it there, under Foot force mode.';

function FootForceMode() {
  const session = useSession();
  const { brake, firmware } = useSessionState();
  const { pedalSetup } = useBrakeForce();
  const showDebug = useShowDebug();
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const table = brake.linearization;
  const supported = firmware !== null && session.hasFeature('brakeLinearization');

  async function write(next: NonNullable<typeof table>, failure: (error: string) => string, logLine: string) {
    setBusy(true);
    setProblem(null);
    try {
      await session.writeBrakeLinearization(next);
    } catch (error) {
      console.error(logLine, errorText(error));
      setProblem(failure(errorText(error)));
    } finally {
      setBusy(false);
    }
  }

  const problemLine = problem && (
    <p role="alert" className="text-xs text-destructive" data-testid="foot-force-problem">
      {problem}
    </p>
  );

  if (supported && brake.measured && table && isValidLinearization(table)) {
    const on = table.enabled;
    const word = on ? 'off' : 'on';
    const mismatch = pedalSetup !== null && tableIdOf(pedalSetup.correction.tableId) !== table.tableId;
    return (
      <div className="space-y-1">
        <div className="flex items-center gap-2 text-sm">
          <Tooltip text={on ? SWITCH_TOOLTIP.on : SWITCH_TOOLTIP.off}>
            <label className="flex cursor-pointer items-center gap-2">
              <Switch
                checked={on}
                disabled={busy}
                data-testid="foot-force-mode"
                onCheckedChange={(checked) =>
                  void write(
                    { ...table, enabled: checked },
                    (error) => `Couldn't turn foot force mode ${word}: ${error}`,
                    `[Calibrator] Turning foot force mode ${word} failed:`,
                  )
                }
              />
              Foot force mode
            </label>
          </Tooltip>
          {busy && <LoaderCircle aria-hidden className="size-3.5 animate-spin text-muted-foreground" />}
          {mismatch && (
            <Tooltip text={SETUP_MISMATCH}>
              <span tabIndex={0} data-testid="foot-force-mismatch" aria-label={SETUP_MISMATCH}>
                <AlertTriangle aria-hidden className="size-4 text-amber-500" />
              </span>
            </Tooltip>
          )}
        </div>
        {problemLine}
      </div>
    );
  }

  // Foot force mode is turned on for a setup on the Mechanical Setup page; Advanced Debug says when this
  // pedal's firmware can't.
  if (!showDebug || supported) return null;
  return (
    <p className="text-xs text-muted-foreground" data-testid="no-foot-force-mode">
      This pedal&apos;s firmware has no foot force mode
    </p>
  );
}
