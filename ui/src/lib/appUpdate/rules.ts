// The application update as the interface shows it: the texts of each state, which offer is shown, when the
// update dialog opens by itself, and what it offers to do. Pure functions of the update view.
import type { UpdateOffer, UpdateStatus, UpdateView, VersionNotes } from '../../bridge';
import { compareVersions } from '../versions';

// An offer as the interface shows it: from the update view, or from the maker's version file when the view
// can't say (source "file").
export interface ShownOffer {
  version: string;
  notes: string;
  notesByVersion: VersionNotes[];
  firmware: string | null;
  security: boolean;
  source: 'view' | 'file';
}

const megabytes = (bytes: number) => (bytes / 1_000_000).toFixed(1);

export function progressText(done: number, total: number | null): string {
  if (total === null || total <= 0) return `${megabytes(done)} MB`;
  const percent = Math.min(100, Math.floor((100 * done) / total));
  return `${percent} % (${megabytes(done)} of ${megabytes(total)} MB)`;
}

// The line of the Software Information card; null for "idle".
export function statusText(status: UpdateStatus): string | null {
  switch (status.state) {
    case 'idle':
      return null;
    case 'checking':
      return 'Checking for updates…';
    case 'upToDate':
      return 'Up to date';
    case 'checkFailed':
      return `Couldn't check for updates: ${status.why}`;
    case 'available':
      return `v${status.offer.version} available`;
    case 'downloading':
      return `Downloading v${status.offer.version}: ${progressText(status.done, status.total)}`;
    case 'ready':
      return `v${status.offer.version} is ready`;
    case 'refused':
      return `The update to v${status.version} was refused: its signature isn't VKT's`;
    case 'failed':
      return `The download of v${status.offer.version} failed: ${status.why}`;
    case 'manual':
      return `v${status.offer.version} needs installing from the downloads page`;
  }
}

export const isTroubleState = (status: UpdateStatus) => status.state === 'refused' || status.state === 'failed';

export function statusOffer(status: UpdateStatus): UpdateOffer | null {
  return 'offer' in status ? status.offer : null;
}

// The maker's version file stands in when the view can't tell: none at all, a build that doesn't update
// itself, or a check that failed.
export function needsFallback(view: UpdateView | null): boolean {
  return !view || !view.available || view.status.state === 'checkFailed';
}

export function shownOffer(view: UpdateView | null, fallback: ShownOffer | null): ShownOffer | null {
  const offer = view ? statusOffer(view.status) : null;
  if (offer) {
    return {
      version: offer.version,
      notes: offer.notes,
      notesByVersion: offer.notesByVersion ?? [],
      firmware: offer.firmware,
      security: offer.security,
      source: 'view',
    };
  }
  return needsFallback(view) ? fallback : null;
}

export function shouldOpenByItself(
  view: UpdateView | null,
  offer: ShownOffer | null,
  dismissed: string | null,
): boolean {
  if (!offer || offer.version === dismissed) return false;
  if (view?.skipped === offer.version && !offer.security) return false;
  if (offer.source === 'file') return true;
  if (!view) return false;
  const { state } = view.status;
  return state === 'ready' || state === 'manual' || (state === 'available' && (!view.autoDownload || view.debug));
}

export type DialogAction = 'restart' | 'downloading' | 'download' | 'manual' | 'downloadsPage';

export function dialogAction(view: UpdateView | null, offer: ShownOffer | null): DialogAction {
  if (!view || offer?.source === 'file') return 'downloadsPage';
  switch (view.status.state) {
    case 'ready':
      return 'restart';
    case 'downloading':
      return 'downloading';
    case 'available':
    case 'failed':
      return 'download';
    case 'manual':
      return 'manual';
    default:
      return 'downloadsPage';
  }
}

// What a Linux package update asks of the user before it installs.
export const needsAdministrator = (view: UpdateView | null) => view?.kind === 'deb' || view?.kind === 'rpm';

// The end of the "install it by hand" sentence: a command, the AppImage way, or nothing more.
export function manualEnding(view: UpdateView | null, command: string | null): string {
  if (command) return ', then install it in a terminal:';
  if (view?.kind === 'appImage') return ' and replace your AppImage with the new one.';
  return '.';
}

// Versions compare by their first three numbers; "1.5" reads as 1.5.0. Null when either is no version.
function compareFirstThree(a: string, b: string): number | null {
  try {
    return compareVersions(a, b);
  } catch {
    return null;
  }
}

export function isNewer(candidate: string, than: string): boolean {
  return (compareFirstThree(candidate, than) ?? 0) > 0;
}

// The update actions of the compatibility view apply when an offer brings at least the configurator the
// pedal asks for, and the build can install it.
export function compatibilityActionsApply(view: UpdateView | null, offer: ShownOffer | null, required: string): boolean {
  if (!offer || view?.debug) return false;
  return (compareFirstThree(offer.version, required) ?? -1) >= 0;
}

// The version file's three fields, taken as an offer when it names a newer version.
export function offerFromVersionFile(document: unknown, appVersion: string): ShownOffer | null {
  if (typeof document !== 'object' || document === null) return null;
  const { latest_version: latest, release_notes: notes, firmware_version: firmware } = document as Record<string, unknown>;
  if (typeof latest !== 'string') return null;
  const version = latest.replace(/^v/, '');
  if (!isNewer(version, appVersion)) return null;
  return {
    version,
    notes: typeof notes === 'string' ? notes : '',
    notesByVersion: [],
    firmware: typeof firmware === 'string' ? firmware : null,
    security: false,
    source: 'file',
  };
}

// What the notes block shows: one section per version when there are several, else one text.
export function releaseNotes(offer: Pick<ShownOffer, 'notes' | 'notesByVersion'>): VersionNotes[] | string {
  if (offer.notesByVersion.length > 1) return offer.notesByVersion;
  if (offer.notesByVersion.length === 1) return offer.notesByVersion[0]!.notes;
  return offer.notes;
}
