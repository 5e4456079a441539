import { Layers } from 'lucide-react';
import { useId, useState } from 'react';

import { Button } from '../../components/Button';
import { defaultFirmAt, piecesText, proposeSpacer, shareText, spacerOptions, spacerState } from '../../lib/mechanism/spacers';

// "Travel-limiting spacers": what the fitted stack does, and the stack of the kit that makes the brake firm
// nearest a chosen foot force.
export function Spacers({
  config,
  summary,
  onFit,
}: {
  config: Record<string, unknown>;
  summary: Record<string, unknown> | null | undefined;
  onFit: (lengthMm: number) => void;
}) {
  const id = useId();
  const [firmAt, setFirmAt] = useState<string | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const options = spacerOptions(summary);
  const wanted = firmAt !== null && Number.isFinite(Number(firmAt)) && firmAt.trim() !== '' ? Number(firmAt) : defaultFirmAt(config.maxFoot);
  const proposal = proposeSpacer(options, wanted);
  const fitted = typeof config.spacerMm === 'number' ? config.spacerMm : 0;

  return (
    <section className="space-y-3 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="spacers">
      <h2 className="flex items-center gap-2 text-base">
        <Layers aria-hidden className="size-4 text-primary" /> Travel-limiting spacers
      </h2>
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <span data-testid="spacer-state">{spacerState(fitted, summary, config.maxFoot)}</span>
        {fitted > 0 && (
          <Button variant="outline" className="px-3 py-1" onClick={() => onFit(0)} data-testid="spacer-remove">
            Remove
          </Button>
        )}
      </div>
      {options.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <label htmlFor={id}>Firm at</label>
          <input
            id={id}
            type="number"
            min={0}
            step={1}
            value={firmAt ?? String(wanted)}
            onChange={(event) => setFirmAt(event.target.value)}
            className="w-20 rounded-lg border border-border bg-background px-2 py-1 tabular-nums"
            data-testid="spacer-firm-at"
          />
          <span className="text-muted-foreground">kgf</span>
          {proposal && (
            <>
              <span data-testid="spacer-proposal">
                → {piecesText(proposal)} mm: firm at {proposal.footKgf.toFixed(1)} kgf ({shareText(proposal.footKgf, config.maxFoot)})
              </span>
              <Button
                className="px-3 py-1"
                disabled={Math.abs(proposal.lengthMm - fitted) < 1e-6}
                onClick={() => onFit(proposal.lengthMm)}
                data-testid="spacer-fit"
              >
                Fit
              </Button>
            </>
          )}
        </div>
      )}
      {options.length > 0 && (
        <details open={listOpen} onToggle={(event) => setListOpen(event.currentTarget.open)} data-testid="spacer-stacks">
          <summary className="cursor-pointer text-sm text-muted-foreground">All {options.length} stacks</summary>
          <ul className="mt-2 grid gap-1 text-sm sm:grid-cols-2">
            {options.map((option) => (
              <li key={option.lengthMm} className="flex items-center justify-between gap-2 rounded-lg px-2 py-1 hover:bg-primary/5">
                <span className="tabular-nums">
                  {piecesText(option)} mm · {option.footKgf.toFixed(1)} kgf
                </span>
                <Button
                  variant="ghost"
                  className="px-2 py-0.5 text-xs"
                  disabled={Math.abs(option.lengthMm - fitted) < 1e-6}
                  onClick={() => onFit(option.lengthMm)}
                >
                  Fit
                </Button>
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}
