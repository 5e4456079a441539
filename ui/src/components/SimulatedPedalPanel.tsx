import { ChevronDown, FlaskConical, Footprints, Waves } from 'lucide-react';
import { useEffect, useState } from 'react';

import { errorText } from '../lib/errorText';
import { CHANNELS } from '../lib/pedal';
import {
  currentFoot,
  footChange,
  heldTravel,
  moveFoot,
  SHAKY_NOISE,
  STEADY_NOISE,
  type SimulatedFoot,
  type SimulatedFootChange,
  type SimulatedHold,
} from '../lib/simulatedFoot';
import { CheckboxField } from './CheckboxField';

// "Simulated pedal": a small panel, only while the program runs its simulated pedal, where the user holds
// each pedal at a travel or lets it sweep, as a foot would. It stays usable over dialogs (the calibration
// wizard needs a foot).
export function SimulatedPedalPanel() {
  const [foot, setFoot] = useState<SimulatedFoot | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void currentFoot().then((found) => live && setFoot(found));
    return () => {
      live = false;
    };
  }, []);

  if (!foot) return null;

  const move = (channels: SimulatedFootChange, noise: number | null = null) =>
    moveFoot(channels, noise).then(
      (moved) => {
        setFoot(moved);
        setProblem(null);
      },
      (error: unknown) => setProblem(errorText(error)),
    );
  const only = (index: number, hold: SimulatedHold) => footChange((channel) => (channel === index ? hold : null));

  return (
    <aside
      data-testid="simulated-pedal-panel"
      aria-label="Simulated pedal"
      className="pointer-events-auto fixed bottom-4 right-4 z-[60] w-72 overflow-hidden rounded-xl border border-dashed border-amber-500/60 bg-background text-sm"
    >
      <button
        type="button"
        aria-expanded={expanded}
        onClick={() => setExpanded((was) => !was)}
        className="flex w-full cursor-pointer items-center gap-2 px-3 py-2 text-left hover:bg-amber-500/10"
        data-testid="simulated-pedal-toggle"
      >
        <FlaskConical aria-hidden className="size-4 shrink-0 text-amber-500" />
        <span className="flex-1" style={{ fontFamily: 'var(--font-heading)' }}>
          Simulated pedal
        </span>
        <span className="rounded bg-amber-500/15 px-1.5 py-0.5 text-[0.65rem] uppercase tracking-wide text-amber-700 dark:text-amber-400">
          Demo aid
        </span>
        <ChevronDown aria-hidden className={`size-4 transition-transform ${expanded ? '' : 'rotate-180'}`} />
      </button>
      {expanded && (
        <div className="space-y-3 border-t border-border px-3 pb-3 pt-2">
          <p className="text-xs text-muted-foreground">
            A stand-in for your feet while the app runs its simulated pedal. With a real pedal this panel is not there.
          </p>
          {CHANNELS.map((channel) => {
            const travel = heldTravel(foot.channels[channel.index]);
            const percent = Math.round((travel ?? 0) * 100);
            return (
              <div key={channel.key} className="space-y-1" data-testid={`simulated-${channel.key}`}>
                <div className="flex items-center justify-between">
                  <label htmlFor={`simulated-travel-${channel.key}`}>{channel.name}</label>
                  {travel === null ? (
                    <span className="flex items-center gap-1 text-xs text-muted-foreground">
                      <Waves aria-hidden className="size-3" />
                      sweeping
                    </span>
                  ) : (
                    <span className="flex items-center gap-2">
                      <span className="font-mono text-xs tabular-nums">{percent}%</span>
                      <button
                        type="button"
                        className="cursor-pointer text-xs text-primary underline-offset-2 hover:underline"
                        onClick={() => void move(only(channel.index, 'sweep'))}
                      >
                        Sweep
                      </button>
                    </span>
                  )}
                </div>
                <input
                  id={`simulated-travel-${channel.key}`}
                  type="range"
                  min={0}
                  max={100}
                  value={percent}
                  data-testid={`simulated-travel-${channel.key}`}
                  className="w-full accent-amber-500"
                  onChange={(event) => void move(only(channel.index, { travel: Number(event.target.value) / 100 }))}
                />
              </div>
            );
          })}
          <div className="flex items-center justify-between gap-2 pt-1">
            <CheckboxField
              checked={foot.noise >= SHAKY_NOISE}
              onChange={(shaky) => void move([null, null, null], shaky ? SHAKY_NOISE : STEADY_NOISE)}
              label="Shaky foot"
              testId="simulated-shaky"
            />
            <button
              type="button"
              className="flex cursor-pointer items-center gap-1 rounded-md border border-border px-2 py-1 text-xs hover:bg-primary/10"
              onClick={() => void move(footChange(() => ({ travel: 0 })))}
              data-testid="simulated-feet-off"
            >
              <Footprints aria-hidden className="size-3.5" />
              Feet off
            </button>
          </div>
          {problem && <p className="text-xs text-destructive">{problem}</p>}
        </div>
      )}
    </aside>
  );
}
