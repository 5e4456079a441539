import { useContext, useEffect, useMemo, useState } from 'react';

import { Button } from '../../components/Button';
import { AvailabilityContext, useServerAvailability } from '../../components/serverAvailability';
import { readTab, TAB_KEY } from '../../lib/mechanism/stored';
import { pedalDescription, PEDALS, type Pedal } from '../../lib/mechanism/types';
import { writeText } from '../../lib/storage';
import { SHARED_SETUP_EVENT, SHOW_PEDAL_TAB_EVENT, type OpenedSetup } from './OpenedSetupDialog';
import { ActiveOutput } from './ActiveOutput';
import { PedalView } from './PedalView';


const TAB_LABELS: Record<Pedal, string> = { throttle: 'Throttle', brake: 'Brake', clutch: 'Clutch' };
const isPedal = (value: unknown): value is Pedal => value === 'throttle' || value === 'brake' || value === 'clutch';

// Loaded on the first visit of "/dashboard/beta" only.
export default function BetaPage() {
  const availability = useServerAvailability();
  const watcher = useContext(AvailabilityContext);
  const [tab, setTab] = useState<Pedal>(readTab);
  const [incoming, setIncoming] = useState<Partial<Record<Pedal, { share: OpenedSetup; id: number }>>>({});

  const show = (pedal: Pedal) => {
    writeText(TAB_KEY, pedal);
    setTab(pedal);
  };

  useEffect(() => {
    const onShow = (event: Event) => {
      const pedal = (event as CustomEvent<{ pedal?: unknown }>).detail?.pedal;
      if (isPedal(pedal)) show(pedal);
    };
    const onShared = (event: Event) => {
      const detail = (event as CustomEvent<{ pedal?: unknown; item?: unknown }>).detail;
      const share = detail?.item as OpenedSetup | undefined;
      if (!isPedal(detail?.pedal) || share?.kind !== 'mechanical-setup' || share.pedal !== detail.pedal) return;
      const pedal = detail.pedal;
      setIncoming((before) => ({ ...before, [pedal]: { share, id: (before[pedal]?.id ?? 0) + 1 } }));
    };
    window.addEventListener(SHOW_PEDAL_TAB_EVENT, onShow);
    window.addEventListener(SHARED_SETUP_EVENT, onShared);
    return () => {
      window.removeEventListener(SHOW_PEDAL_TAB_EVENT, onShow);
      window.removeEventListener(SHARED_SETUP_EVENT, onShared);
    };
  }, []);

  const descriptions = useMemo(
    () =>
      availability.state === 'available'
        ? Object.fromEntries(PEDALS.map((pedal) => [pedal, pedalDescription(availability.description.pedals, pedal)]))
        : null,
    [availability],
  );

  return (
    <div className="mx-auto max-w-6xl space-y-5 p-5">
      <header className="space-y-1">
        <div className="flex flex-wrap items-center gap-3">
          <h1 className="text-2xl">Mechanical Setup</h1>
          {availability.state === 'available' && availability.client.kind === 'embedded' && (
            <span className="rounded-full border border-border px-2.5 py-0.5 text-xs text-muted-foreground">Standalone build · built-in server</span>
          )}
        </div>
        <p className="max-w-3xl text-sm text-muted-foreground">
          Virtually adjust your pedal springs and geometry to see how it will feel: the moving mechanism and its force response. You can also enable
          {' "Foot force mode"'}, to ensure one-to-one mapping between foot force and brake output. Rebuild your physical pedals to match once you're happy
          with your setup here.
        </p>
      </header>

      {availability.state === 'checking' && (
        <p className="rounded-xl border border-dashed border-border p-8 text-center text-sm text-muted-foreground" data-testid="beta-loading">
          Loading configurator…
        </p>
      )}
      {availability.state === 'unavailable' && (
        <div role="alert" data-testid="beta-unavailable" className="flex items-center justify-between gap-3 rounded-xl border border-destructive/40 p-5 text-sm">
          <span>{availability.reason}</span>
          <Button variant="outline" onClick={() => void watcher?.recheck()}>
            Retry
          </Button>
        </div>
      )}
      {availability.state === 'available' && descriptions && (
        <>
          <div className="flex flex-wrap items-center justify-between gap-4">
          <div role="tablist" aria-label="Pedal" className="inline-flex gap-1 rounded-xl border border-border bg-card p-1">
            {PEDALS.map((pedal) => (
              <button
                key={pedal}
                type="button"
                role="tab"
                aria-selected={tab === pedal}
                data-testid={`tab-${pedal}`}
                onClick={() => show(pedal)}
                className={`cursor-pointer rounded-lg px-5 py-1.5 text-sm transition-colors ${
                  tab === pedal ? 'bg-primary text-primary-foreground' : 'hover:bg-primary/10'
                }`}
              >
                {TAB_LABELS[pedal]}
              </button>
            ))}
          </div>
            <ActiveOutput pedal={tab} />
          </div>
          {PEDALS.map((pedal) => {
            const description = descriptions[pedal];
            return (
              // Every view stays mounted while hidden, so that its drawing, sweep and unsaved values survive a tab switch.
              <div key={pedal} role="tabpanel" hidden={tab !== pedal} data-testid={`pedal-${pedal}`}>
                {description ? (
                  <PedalView
                    pedal={pedal}
                    client={availability.client}
                    description={description}
                    modelVersion={availability.description.modelVersion}
                    incoming={incoming[pedal] ?? null}
                    shown={tab === pedal}
                  />
                ) : (
                  <p className="rounded-xl border border-dashed border-border p-8 text-center text-sm text-muted-foreground">
                    The configurator server doesn't describe the {pedal} yet.
                  </p>
                )}
              </div>
            );
          })}
        </>
      )}
    </div>
  );
}
