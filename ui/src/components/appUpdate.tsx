import { createContext, useContext, useSyncExternalStore } from 'react';

import type { AppUpdateModel, AppUpdateState } from '../lib/appUpdate/model';
import { DOWNLOAD_PAGE } from '../lib/maker';
import { openExternal } from '../lib/notify';

export const AppUpdateContext = createContext<AppUpdateModel | null>(null);

export function useAppUpdateModel(): AppUpdateModel {
  const model = useContext(AppUpdateContext);
  if (!model) throw new Error('useAppUpdateModel() outside the dashboard layout');
  return model;
}

export function useAppUpdate(): AppUpdateState {
  const model = useAppUpdateModel();
  return useSyncExternalStore(model.subscribe, model.getState);
}

// The maker's download page in the system browser, or in a new window of the web view when that fails.
export function openDownloadPage(): void {
  openExternal(DOWNLOAD_PAGE).catch(() => window.open(DOWNLOAD_PAGE, '_blank', 'noopener'));
}

export const RESTART_NOTE =
  "The app closes and starts again in the new version. Mechanical Setup work that isn't saved in My setups is lost.";
export const PACKAGE_NOTE = 'Linux asks for the administrator password to install the new package.';
