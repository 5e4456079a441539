import { AlertTriangle, Crosshair } from 'lucide-react';
import { useEffect, useState } from 'react';

import type { ReadingReference } from '../../bridge';
import { useShowDebug } from '../../components/debug';
import { useSession, useSessionState } from '../../components/session';
import { errorText } from '../../lib/errorText';
import { keepAskingForReference, REFERENCE_POLL_MS, referenceDebugText } from '../../lib/response';
import { SystemCard } from './SystemCard';

const BENCH_WARNING =
  "The pedal couldn't measure its reading reference when it started (a pedal moved, or a load cell wasn't connected), so it uses standard values and its readings may be slightly off. Check that every load cell is plugged in, then unplug the pedal, leave the pedals at rest and plug it in again.";

// "Reading Reference": shown when the pedal runs on bench values, and with Advanced Debug always.
export function ReadingReferenceCard() {
  const session = useSession();
  const { status, firmware, compatibility } = useSessionState();
  const showDebug = useShowDebug();
  const active =
    status === 'connected' && firmware !== null && compatibility?.verdict === 'compatible' && session.hasFeature('inputDiagnostics');
  const [reference, setReference] = useState<ReadingReference | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    if (!active) return;
    let current = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const ask = async () => {
      let state = 0;
      try {
        const answer = await session.response.readReference();
        if (!current) return;
        setReference(answer);
        setProblem(null);
        state = answer?.state ?? 0;
      } catch (error) {
        if (!current) return;
        console.error("[Reference] Reading the pedal's reading reference failed:", errorText(error));
        setProblem(errorText(error));
      }
      if (keepAskingForReference(state)) timer = setTimeout(() => void ask(), REFERENCE_POLL_MS);
    };
    void ask();
    return () => {
      current = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [active, session, firmware]);

  if (!active) return null;
  const bench = reference?.state === 3;
  if (!bench && !showDebug) return null;
  return (
    <SystemCard icon={<Crosshair aria-hidden className="size-4" />} title="Reading Reference" testId="reading-reference" intro="Keeps your calibration valid for every pedal response">
      {bench && (
        <p className="flex gap-2 rounded-lg border border-amber-500/50 bg-amber-500/10 p-3 text-sm">
          <AlertTriangle aria-hidden className="mt-0.5 size-4 shrink-0 text-amber-500" />
          {BENCH_WARNING}
        </p>
      )}
      {showDebug && (
        <p className="font-mono text-xs text-muted-foreground" data-testid="reading-reference-debug">
          {reference ? referenceDebugText(reference.state, reference.offsets) : ''}
          {problem && ` Couldn't read the reading reference: ${problem}`}
        </p>
      )}
    </SystemCard>
  );
}
