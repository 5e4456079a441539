import { travelGradient } from '../../lib/mechanism/live';

const COLOURS = {
  safe: 'color-mix(in oklab, var(--primary) 60%, transparent)',
  danger: 'var(--destructive)',
  beyond: 'color-mix(in oklab, var(--foreground) 14%, transparent)',
};

// The travel slider's zones from the answer: where the pedal works, where it is in trouble and past its end.
export function TravelZones({ zones, xMaxDeg }: { zones: unknown; xMaxDeg: number }) {
  const background = travelGradient(zones, xMaxDeg, COLOURS);
  if (!background) return null;
  return <div aria-hidden className="h-1.5 rounded-full" style={{ background }} data-testid="travel-zones" />;
}
