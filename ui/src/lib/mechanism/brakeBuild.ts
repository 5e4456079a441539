import type { Config } from './types';

// What makes two brake setups the same build: the parts and their adjustments. The maximum foot force and
// the two tilts change how the brake is used, not how it is built.
export const BUILD_FIELDS = ['BJ', 'rod', 'springs', 'ptd', 'tieRodFitted', 'preload', 'endStop', 'faceHeight', 'spacerMm'] as const;
// How long the build must rest before the page asks for its correction.
export const CORRECTION_AFTER_MS = 250;

const near = (a: unknown, b: unknown) =>
  typeof a === 'number' && typeof b === 'number' ? Math.abs(a - b) <= 0.000001 : a === b;

export const sameBuild = (a: Config, b: Config) => BUILD_FIELDS.every((field) => near(a[field] ?? (field === 'spacerMm' ? 0 : undefined), b[field] ?? (field === 'spacerMm' ? 0 : undefined)));

// The build as text, to notice when it changes.
export const buildKey = (config: Config) => JSON.stringify(BUILD_FIELDS.map((field) => config[field] ?? null));

const SPRINGS: Record<string, string> = { HS: 'Red + Blue', HH: 'Red + Red', SS: 'Blue + Blue' };
const number = (value: unknown, digits: number, unit: string) => (typeof value === 'number' ? `${value.toFixed(digits)}${unit}` : '—');

export interface SetupRow {
  label: string;
  value: string;
}

// The rows that describe how a brake is built.
export function setupRows(config: Config): SetupRow[] {
  const spacer = typeof config.spacerMm === 'number' ? config.spacerMm : 0;
  return [
    { label: 'Main springs', value: SPRINGS[String(config.springs)] ?? String(config.springs) },
    { label: 'Bell-crank leverage', value: number(config.BJ, 2, ' mm') },
    { label: 'Tie-rod length', value: config.tieRodFitted === false ? 'Removed' : number(config.rod, 1, ' mm') },
    { label: 'Spring preload', value: number(config.preload, 1, ' N') },
    { label: 'Pad gap stage', value: config.ptd === false ? 'Removed' : 'Fitted' },
    { label: 'Travel end-stop', value: number(config.endStop, 1, '°') },
    { label: 'Pedal face height', value: number(config.faceHeight, 1, ' mm') },
    { label: 'Travel-limiting spacers', value: spacer === 0 ? 'None' : `${spacer} mm` },
  ];
}

// The rows whose shown value differs between the built setup and the one on the page.
export function changedRows(built: Config, current: Config): { label: string; before: string; after: string }[] {
  const after = setupRows(current);
  return setupRows(built).flatMap((row, index) => {
    const now = after[index] as SetupRow;
    return row.value === now.value ? [] : [{ label: row.label, before: row.value, after: now.value }];
  });
}

// Asks for the correction of a build once it has rested for a moment; only the newest request's answer is
// delivered, whatever order the answers come back in.
export class CorrectionRequests<T> {
  #timer: ReturnType<typeof setTimeout> | null = null;
  #generation = 0;
  #lastKey: string | null = null;

  constructor(
    private readonly request: (config: Config) => Promise<T>,
    private readonly deliver: (outcome: { config: Config; correction: T } | { config: Config; error: unknown } | { config: Config; pending: true }) => void,
  ) {}

  change(config: Config): void {
    const key = buildKey(config);
    if (key === this.#lastKey) return;
    this.#lastKey = key;
    const mine = ++this.#generation;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.deliver({ config, pending: true });
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.request(config).then(
        (correction) => mine === this.#generation && this.deliver({ config, correction }),
        (error: unknown) => mine === this.#generation && this.deliver({ config, error }),
      );
    }, CORRECTION_AFTER_MS);
  }

  dispose(): void {
    this.#generation += 1;
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}

export const LINEARIZATION_SOURCES_KEY = 'vktBrakeLinearizationSources';
export const PAGE_CORRECTION_KEY = 'vktBetaSession.brakeCorrection.v3';

export const tableIdKey = (tableId: number) => (tableId >>> 0).toString(16);
