import { AlertTriangle, RotateCcw } from 'lucide-react';
import { Component, type ReactNode } from 'react';
import { Link } from 'react-router-dom';

import { removeKey } from '../lib/storage';
import { Button } from './Button';

// What "Reset app data" removes: brake setups and corrections, and the Mechanical Setup page's unsaved
// state. Brake zeros, saved plots, My setups and everything on the pedal stay.
export const RESETTABLE_KEYS = [
  'vktBrakeSetupByPedal',
  'vktStandardBrakeCorrection',
  'vktBrakeLinearizationSources',
  'vktBetaBrakeCorrection',
  'vktBrakeProfileSetupsByPedal',
  ...['throttle', 'brake', 'clutch'].flatMap((pedal) =>
    ['', '.reference', '.referenceRadius'].map((suffix) => `vktBetaSession.${pedal}${suffix}`),
  ),
];

export function resetAppData(reload: () => void = () => window.location.reload()): void {
  for (const key of RESETTABLE_KEYS) removeKey(key);
  try {
    window.sessionStorage.clear();
  } catch {
    // Nothing kept there can be read either.
  }
  reload();
}

export class PageErrorBoundary extends Component<{ insideDashboard: boolean; children: ReactNode }, { error: Error | null }> {
  override state: { error: Error | null } = { error: null };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown) {
    console.error('[App] A page failed to render:', error);
  }

  override render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div role="alert" className="mx-auto my-10 max-w-2xl space-y-4 rounded-xl border border-destructive/50 bg-destructive/5 p-6">
        <h2 className="flex items-center gap-2 text-lg text-destructive">
          <AlertTriangle aria-hidden className="size-5" />
          This page couldn't be shown
        </h2>
        <p className="text-sm">
          Something the app stored on this computer may be damaged or from another app version. Resetting the app data removes
          the brake setups and tables this app keeps for foot force and the Mechanical Setup page's unsaved state; the pedal's
          settings, the brake zeros, My setups and saved plots stay.
        </p>
        <pre className="overflow-x-auto rounded-md bg-card p-3 font-mono text-xs">{error.message}</pre>
        <div className="flex flex-wrap gap-2">
          <Button variant="destructive" onClick={() => resetAppData()}>
            <RotateCcw aria-hidden className="size-4" />
            Reset app data
          </Button>
          {this.props.insideDashboard ? (
            <Link
              to="/dashboard/system"
              className="inline-flex items-center rounded-lg border border-border px-4 py-2 text-sm hover:bg-primary/10"
            >
              {' System & Diagnostics'}
            </Link>
          ) : (
            <Button variant="outline" onClick={() => window.location.reload()}>
              Try again
            </Button>
          )}
        </div>
      </div>
    );
  }
}
