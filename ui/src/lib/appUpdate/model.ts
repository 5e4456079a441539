// The application update on the interface's side: follows the back end's update view through its event,
// falls back to the maker's version file when the view can't tell, and decides when the update dialog shows.
// One per visit of the dashboard paths; what must outlive a visit (the version closed in this run, the
// version file) is kept per run below.
import type { invoke as bridgeInvoke, UpdateView } from '../../bridge';
import { errorText } from '../errorText';
import { readText, removeKey, writeText } from '../storage';
import { Store } from '../session/store';
import { needsFallback, offerFromVersionFile, shouldOpenByItself, shownOffer, type ShownOffer } from './rules';

export const UPDATE_EVENT = 'app-update://state';
export const IGNORE_UPDATE_KEY = 'vkt_ignore_update';
export const FALLBACK_DELAY_MS = 2000;

export interface AppUpdateState {
  view: UpdateView | null;
  fallback: ShownOffer | null;
  offer: ShownOffer | null;
  dialogOpen: boolean;
  // The after-update record, until the user has seen it.
  afterUpdate: UpdateView['afterUpdate'];
  restarting: boolean;
  restartError: string | null;
  settingError: string | null;
  checking: boolean;
}

export interface AppUpdateDeps {
  invoke: typeof bridgeInvoke;
  listen: (event: string, handler: (view: UpdateView) => void) => () => void;
  appVersion: () => Promise<string>;
  // The maker's version file (fetched without caching); rejects when it can't be read.
  readVersionFile: () => Promise<unknown>;
}

// Per run: the version whose dialog the user closed, and the version file once read.
let dismissed: string | null = null;
let versionFile: Promise<ShownOffer | null> | null = null;

export function forgetAppUpdateRun(): void {
  dismissed = null;
  versionFile = null;
}

const initial: AppUpdateState = {
  view: null,
  fallback: null,
  offer: null,
  dialogOpen: false,
  afterUpdate: null,
  restarting: false,
  restartError: null,
  settingError: null,
  checking: false,
};

export class AppUpdateModel {
  readonly store = new Store<AppUpdateState>(initial);
  // Each start is a generation; stop (or a newer start) makes the answers of an older one irrelevant.
  #generation = 0;
  #live = false;
  #unlisten: (() => void) | null = null;
  #fallbackTimer: ReturnType<typeof setTimeout> | null = null;
  #afterUpdateSeen = false;

  constructor(private readonly deps: AppUpdateDeps) {}

  getState = () => this.store.get();
  subscribe = (listener: () => void) => this.store.subscribe(listener);

  async start(): Promise<void> {
    const generation = ++this.#generation;
    this.#live = true;
    // An event is newer than the answer to the first question, whichever arrives first.
    let eventArrived = false;
    try {
      this.#unlisten = this.deps.listen(UPDATE_EVENT, (view) => {
        eventArrived = true;
        this.#show(view);
      });
    } catch (error) {
      console.warn("[Update] Couldn't listen for updates:", errorText(error));
    }
    let view: UpdateView | null = null;
    try {
      view = await this.deps.invoke('app_update_state');
      view = await this.#migrateIgnoredVersion(view);
    } catch {
      // Without a view the version file may still tell of a newer version.
    }
    if (generation !== this.#generation || !this.#live) return;
    if (view && !eventArrived) this.#show(view);
    else if (!view) this.#fallBack(null);
  }

  stop(): void {
    this.#generation += 1;
    this.#live = false;
    this.#unlisten?.();
    this.#unlisten = null;
    if (this.#fallbackTimer !== null) clearTimeout(this.#fallbackTimer);
    this.#fallbackTimer = null;
  }

  // Older versions kept a skipped version in local storage; it moves to the back end once.
  async #migrateIgnoredVersion(view: UpdateView): Promise<UpdateView> {
    const ignored = readText(IGNORE_UPDATE_KEY);
    if (!ignored) return view;
    if (view.skipped) {
      removeKey(IGNORE_UPDATE_KEY);
      return view;
    }
    try {
      const skipped = await this.deps.invoke('app_update_skip', { version: ignored });
      removeKey(IGNORE_UPDATE_KEY);
      return skipped;
    } catch (error) {
      console.warn('[Update] Skip:', errorText(error));
      return view;
    }
  }

  #show(view: UpdateView): void {
    if (!this.#live) return;
    this.#update({ view });
    this.#fallBack(view);
  }

  #fallBack(view: UpdateView | null): void {
    if (!needsFallback(view) || this.#fallbackTimer !== null) return;
    const read = () => {
      versionFile ??= this.#readVersionFile();
      void versionFile.then((fallback) => this.#live && this.#update({ fallback }));
    };
    if (view || versionFile) read();
    else this.#fallbackTimer = setTimeout(read, FALLBACK_DELAY_MS);
  }

  async #readVersionFile(): Promise<ShownOffer | null> {
    try {
      const [document, app] = await Promise.all([this.deps.readVersionFile(), this.deps.appVersion()]);
      return offerFromVersionFile(document, app);
    } catch (error) {
      console.debug('Update check skipped or failed.', errorText(error));
      return null;
    }
  }

  // Recomputes the shown offer; the dialog opens by itself once and stays open until it is closed.
  #update(patch: Partial<AppUpdateState>): void {
    const next = { ...this.store.get(), ...patch };
    next.offer = shownOffer(next.view, next.fallback);
    next.afterUpdate = this.#afterUpdateSeen ? null : (next.view?.afterUpdate ?? null);
    if (!next.dialogOpen && shouldOpenByItself(next.view, next.offer, dismissed)) next.dialogOpen = true;
    this.store.replace(next);
  }

  openDialog(): void {
    this.#update({ dialogOpen: true, restartError: null });
  }

  // Closing dismisses the offered version for this run; with the box ticked it is skipped for good.
  closeDialog(skip: boolean): void {
    const { offer, view } = this.store.get();
    if (offer) dismissed = offer.version;
    this.#update({ dialogOpen: false, restartError: null });
    if (!skip || !offer || offer.security) return;
    if (view?.available) {
      this.deps.invoke('app_update_skip', { version: offer.version }).then(
        (skipped) => this.#show(skipped),
        (error: unknown) => console.warn('[Update] Skip:', errorText(error)),
      );
    } else {
      writeText(IGNORE_UPDATE_KEY, offer.version);
    }
  }

  download(): void {
    this.deps.invoke('app_update_download').catch((error: unknown) => console.warn('[Update] Download:', errorText(error)));
  }

  cancel(): void {
    this.deps.invoke('app_update_cancel').catch((error: unknown) => console.warn('[Update] Cancel:', errorText(error)));
  }

  async restart(): Promise<void> {
    this.#update({ restarting: true, restartError: null });
    try {
      await this.deps.invoke('app_update_restart');
      if (this.#live) this.#update({ restarting: false });
    } catch (error) {
      if (this.#live) this.#update({ restarting: false, restartError: errorText(error) });
    }
  }

  async checkNow(): Promise<void> {
    dismissed = null;
    this.#update({ checking: true });
    try {
      const view = await this.deps.invoke('app_update_check_now');
      this.#show(view);
    } catch (error) {
      console.warn('[Update] Check:', errorText(error));
    } finally {
      if (this.#live) this.#update({ checking: false });
    }
  }

  async setAutoDownload(on: boolean): Promise<void> {
    this.#update({ settingError: null });
    try {
      this.#show(await this.deps.invoke('app_update_set_auto_download', { on }));
    } catch (error) {
      console.warn('[Update] Setting:', errorText(error));
      if (this.#live) this.#update({ settingError: `Couldn't change the setting: ${errorText(error)}` });
    }
  }

  // "OK" on the after-update dialog.
  afterUpdateSeen(): void {
    this.#afterUpdateSeen = true;
    this.#update({});
    this.deps.invoke('app_update_after_shown').catch((error: unknown) => console.warn('[Update] After update:', errorText(error)));
  }
}

// Without the desktop host there is no update view; the version file is the maker's own.
export const VERSION_FILE_URL = 'https://vektorik.com/configurator/latest-version.json';

export async function readMakerVersionFile(): Promise<unknown> {
  const response = await fetch(VERSION_FILE_URL, { cache: 'no-store' });
  if (!response.ok) throw new Error(`${VERSION_FILE_URL} answered ${response.status}`);
  return (await response.json()) as unknown;
}
