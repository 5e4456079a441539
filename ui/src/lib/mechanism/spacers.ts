// Travel-limiting spacers: stacks of kit pieces under the plunger that make the brake firm where they
// bottom out.

export interface SpacerOption {
  lengthMm: number;
  piecesMm: number[];
  footKgf: number;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function spacerOptions(summary: Record<string, unknown> | null | undefined): SpacerOption[] {
  const list = summary?.spacerOptions;
  if (!Array.isArray(list)) return [];
  return (list as unknown[]).filter((entry): entry is SpacerOption => {
    if (typeof entry !== 'object' || entry === null) return false;
    const { lengthMm, footKgf, piecesMm } = entry as Record<string, unknown>;
    return finite(lengthMm) && finite(footKgf) && Array.isArray(piecesMm) && piecesMm.every(finite);
  });
}

// The stack whose firm force is nearest the wanted one; between two as near, the one with fewer pieces
// (less to fit), then the first listed.
export function proposeSpacer(options: readonly SpacerOption[], wantedKgf: number): SpacerOption | null {
  let best: SpacerOption | null = null;
  let bestDistance = Infinity;
  for (const option of options) {
    const distance = Math.abs(option.footKgf - wantedKgf);
    const nearer = distance < bestDistance - 1e-9;
    const asNear = Math.abs(distance - bestDistance) <= 1e-9;
    if (nearer || (asNear && best !== null && option.piecesMm.length < best.piecesMm.length)) {
      best = option;
      bestDistance = distance;
    }
  }
  return best;
}

export const piecesText = (option: Pick<SpacerOption, 'lengthMm' | 'piecesMm'>) =>
  option.piecesMm.length > 0 ? option.piecesMm.join(' + ') : String(option.lengthMm);

export function shareText(footKgf: number, maxFoot: unknown): string {
  if (!finite(maxFoot) || maxFoot <= 0 || footKgf > maxFoot) return 'above full brake';
  return `${Math.round((footKgf / maxFoot) * 100)} % of full brake`;
}

export const defaultFirmAt = (maxFoot: unknown) => (finite(maxFoot) ? Math.round(maxFoot * 0.8 * 10) / 10 : 0);

// What the fitted spacers do, in one line.
export function spacerState(spacerMm: unknown, summary: Record<string, unknown> | null | undefined, maxFoot: unknown): string {
  if (!finite(spacerMm) || spacerMm <= 0) return 'None fitted.';
  const mm = String(spacerMm);
  const firm = summary?.spacerFirm as { travelDeg?: unknown; footKgf?: unknown } | null | undefined;
  if (!firm || !finite(firm.travelDeg)) return `${mm} mm fitted: they don't bottom out within the travel.`;
  if (firm.travelDeg <= 0) return `${mm} mm fitted: already bottomed out at rest, so the pedal is solid.`;
  const fitted = spacerOptions(summary).find((option) => Math.abs(option.lengthMm - spacerMm) < 1e-6);
  const pieces = fitted ? piecesText(fitted) : mm;
  const kgf = finite(firm.footKgf) ? firm.footKgf : fitted?.footKgf;
  if (!finite(kgf)) return `${pieces} mm fitted.`;
  return `${pieces} mm fitted: firm at ${kgf.toFixed(1)} kgf (${shareText(kgf, maxFoot)})`;
}
