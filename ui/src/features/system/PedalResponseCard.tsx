import { CheckCircle2, LoaderCircle, SlidersHorizontal } from 'lucide-react';
import { useEffect, useState } from 'react';

import type { InputResponse } from '../../bridge';
import { useSession, useSessionState } from '../../components/session';
import { errorText } from '../../lib/errorText';
import { CUSTOM_PRESET, customResponseText, presetFacts, RESPONSE_PRESETS, type ResponsePreset } from '../../lib/response';
import { SystemCard } from './SystemCard';

type Reading = { state: 'reading' } | { state: 'read'; response: InputResponse } | { state: 'failed'; error: string };

// "Pedal Response": the pedal's filter presets, as radio cards.
export function PedalResponseCard() {
  const session = useSession();
  const { status, firmware, compatibility } = useSessionState();
  const connected = status === 'connected' && firmware !== null;
  const supported = connected && session.hasFeature('inputResponse');
  const compatible = compatibility?.verdict === 'compatible';

  let body;
  if (!connected) body = <p className="text-sm text-muted-foreground">Connect your pedals to choose their response.</p>;
  else if (!supported)
    body = (
      <p className="text-sm text-muted-foreground">
        Choosing the response needs pedal firmware 1.2.0 or newer; your pedals run {firmware.version}. Update them under Firmware Update below.
      </p>
    );
  else if (!compatible)
    body = (
      <p className="text-sm text-destructive">
        This app and your pedals&apos; firmware don&apos;t work together: update {compatibility?.verdict === 'updateApp' ? 'the configurator' : 'the firmware'} first.
      </p>
    );
  else body = <ResponseChoice key={`${firmware.version}/${firmware.buildId ?? ''}`} />;

  return (
    <SystemCard
      icon={<SlidersHorizontal aria-hidden className="size-4" />}
      title="Pedal Response"
      testId="pedal-response"
      intro="How your pedals turn pressure into the signal your game gets: faster means less delay, smoother means a steadier signal. The pedal stores it and uses it in every game and on every PC. Your calibrations stay as they are."
    >
      {body}
    </SystemCard>
  );
}

function ResponseChoice() {
  const session = useSession();
  const [reading, setReading] = useState<Reading>({ state: 'reading' });
  const [switching, setSwitching] = useState(false);
  const [outcome, setOutcome] = useState<{ ok: boolean; text: string } | null>(null);

  useEffect(() => {
    let current = true;
    session.response.read().then(
      (response) => current && setReading({ state: 'read', response }),
      (error: unknown) => current && setReading({ state: 'failed', error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [session]);

  async function choose(preset: ResponsePreset) {
    setSwitching(true);
    setOutcome(null);
    try {
      const response = await session.response.choose(preset);
      setReading({ state: 'read', response });
      setOutcome({ ok: true, text: `Your pedals now use ${preset.name}.` });
    } catch (error) {
      console.error('[Response] Setting the pedal response failed:', errorText(error));
      setOutcome({ ok: false, text: `The pedal response wasn't changed: ${errorText(error)}` });
    } finally {
      setSwitching(false);
    }
  }

  if (reading.state === 'reading')
    return (
      <p className="flex items-center gap-2 text-sm text-muted-foreground">
        <LoaderCircle aria-hidden className="size-4 animate-spin" />
        Reading…
      </p>
    );
  if (reading.state === 'failed')
    return (
      <p role="alert" className="text-sm text-destructive">
        Couldn&apos;t read the pedal response: {reading.error}
      </p>
    );
  const current = reading.response.preset;
  return (
    <div className="space-y-3">
      <div role="radiogroup" aria-label="Pedal response" className="grid gap-3 md:grid-cols-3">
        {RESPONSE_PRESETS.map((preset) => {
          const checked = preset.id === current;
          return (
            <button
              key={preset.id}
              type="button"
              role="radio"
              aria-checked={checked}
              disabled={switching}
              onClick={() => !checked && void choose(preset)}
              data-testid={`response-${preset.name}`}
              className={`flex flex-col gap-1.5 rounded-lg border p-3 text-left transition-colors focus-visible:outline-2 focus-visible:outline-primary disabled:cursor-not-allowed disabled:opacity-60 ${
                checked ? 'border-primary bg-primary/10' : 'cursor-pointer border-border hover:bg-primary/5'
              }`}
            >
              <span className="flex items-center justify-between text-sm font-semibold">
                {preset.name}
                {checked && <CheckCircle2 aria-hidden className="size-4 text-primary" />}
              </span>
              <span className="text-xs text-muted-foreground">{preset.summary}</span>
              <span className="mt-auto font-mono text-[0.7rem]">{presetFacts(preset)}</span>
            </button>
          );
        })}
      </div>
      {current === CUSTOM_PRESET && <p className="text-sm">{customResponseText(reading.response)}</p>}
      <p className="text-xs text-muted-foreground">
        Switching takes under a second, while the pedals read as released: keep your feet off them, and don&apos;t switch during a race.
      </p>
      {switching && (
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <LoaderCircle aria-hidden className="size-4 animate-spin" />
          Switching…
        </p>
      )}
      {outcome && (
        <p role={outcome.ok ? 'status' : 'alert'} data-testid="response-outcome" className={`text-sm ${outcome.ok ? 'text-green-600 dark:text-green-400' : 'text-destructive'}`}>
          {outcome.text}
        </p>
      )}
    </div>
  );
}
