import { Anchor } from 'lucide-react';
import { memo, useState, type ReactNode } from 'react';

import { FACTOR_MAX, FACTOR_MIN, NODE_COUNTS, parseFactor, PRESETS, SMOOTHINGS, type NodeCount, type PresetId, type Smoothing } from '../../../lib/curves';
import type { EditorState } from '../../../lib/curveEditor';

function Group({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="space-y-2" role="group" aria-label={label.replace(/:$/, '')}>
      <h4 className="text-xs uppercase tracking-wide text-muted-foreground">{label}</h4>
      <div className="flex flex-wrap gap-1.5">{children}</div>
    </div>
  );
}

function Choice({ chosen, onClick, children, testId }: { chosen: boolean; onClick: () => void; children: ReactNode; testId?: string }) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      data-testid={testId}
      onClick={onClick}
      className={`cursor-pointer rounded-md border px-3 py-1.5 text-xs transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary ${
        chosen ? 'border-primary bg-primary text-primary-foreground' : 'border-border bg-background hover:bg-primary/10'
      }`}
    >
      {children}
    </button>
  );
}

// The aggressiveness factor: what the user types stays in the field, but only a number from 1 to 10 is
// taken; leaving the field shows the factor in use again.
function FactorField({ factor, onFactor }: { factor: number; onFactor: (factor: number) => void }) {
  const [text, setText] = useState(String(factor));
  const [editing, setEditing] = useState(false);

  const take = (next: string) => {
    setText(next);
    const value = parseFactor(next);
    if (value !== null && value !== factor) onFactor(value);
  };
  const step = (direction: 1 | -1) => {
    const value = Math.min(FACTOR_MAX, Math.max(FACTOR_MIN, Math.round((factor + direction * 0.1) * 10) / 10));
    setText(String(value));
    if (value !== factor) onFactor(value);
  };

  return (
    <label className="flex items-center gap-3">
      <span className="text-xs uppercase tracking-wide text-muted-foreground">Aggressiveness Factor</span>
      <input
        type="text"
        inputMode="decimal"
        role="spinbutton"
        aria-valuemin={FACTOR_MIN}
        aria-valuemax={FACTOR_MAX}
        aria-valuenow={factor}
        data-testid="aggressiveness-factor"
        value={editing ? text : String(factor)}
        onFocus={() => {
          setText(String(factor));
          setEditing(true);
        }}
        onBlur={() => setEditing(false)}
        onChange={(event) => take(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
          event.preventDefault();
          step(event.key === 'ArrowUp' ? 1 : -1);
        }}
        className="w-20 rounded-md border border-border bg-background px-2 py-1.5 text-center font-mono text-sm tabular-nums focus-visible:outline-2 focus-visible:outline-primary"
      />
    </label>
  );
}

export const EditorControls = memo(function EditorControls({
  nodeCount,
  smoothing: smoothingInUse,
  anchors,
  preset: presetInUse,
  factor,
  onNodeCount,
  onSmoothing,
  onAnchors,
  onPreset,
  onFactor,
}: Pick<EditorState, 'nodeCount' | 'smoothing' | 'anchors' | 'preset' | 'factor'> & {
  onNodeCount: (count: NodeCount) => void;
  onSmoothing: (smoothing: Smoothing) => void;
  onAnchors: (anchors: boolean) => void;
  onPreset: (preset: PresetId) => void;
  onFactor: (factor: number) => void;
}) {
  return (
    <div className="space-y-5">
      <Group label="Control Nodes:">
        {NODE_COUNTS.map((count) => (
          <Choice key={count} chosen={nodeCount === count} onClick={() => onNodeCount(count)} testId={`nodes-${count}`}>
            {count} Pts
          </Choice>
        ))}
      </Group>
      <Group label="Link Smoothing:">
        {SMOOTHINGS.map((smoothing) => (
          <Choice key={smoothing} chosen={smoothingInUse === smoothing} onClick={() => onSmoothing(smoothing)} testId={`smoothing-${smoothing}`}>
            {smoothing}
          </Choice>
        ))}
      </Group>
      <div>
        <Choice chosen={anchors} onClick={() => onAnchors(!anchors)} testId="anchors">
          <span className="flex items-center gap-1.5">
            <Anchor aria-hidden className="size-3.5" />
            Anchors
          </span>
        </Choice>
      </div>
      <Group label="Algorithmic Presets:">
        {PRESETS.map(({ id, label }) => (
          <Choice key={id} chosen={presetInUse === id} onClick={() => onPreset(id)} testId={`preset-${id}`}>
            {label}
          </Choice>
        ))}
      </Group>
      <FactorField factor={factor} onFactor={onFactor} />
      <p className="rounded-md bg-primary/5 px-3 py-2 text-xs text-muted-foreground">Tip: Select a node &amp; use Up/Down arrows to nudge</p>
    </div>
  );
});
