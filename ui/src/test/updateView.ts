import type { UpdateOffer, UpdateStatus, UpdateView } from '../bridge';

// An offer of configurator 1.3.0 as the back end makes it; `fields` change what a test needs.
export function updateOffer(fields: Partial<UpdateOffer> = {}): UpdateOffer {
  return {
    version: '1.3.0',
    channel: 'stable',
    notes: 'Faster start',
    notesByVersion: [],
    firmware: null,
    security: false,
    file: 'VKT.AppImage',
    installable: true,
    ...fields,
  };
}

// The update view of an AppImage build with automatic download on.
export function updateView(status: UpdateStatus, fields: Partial<UpdateView> = {}): UpdateView {
  return { available: true, debug: false, kind: 'appImage', autoDownload: true, skipped: null, status, afterUpdate: null, ...fields };
}
