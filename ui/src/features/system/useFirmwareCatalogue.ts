import { useCallback, useEffect, useState } from 'react';

import type { FirmwareCatalogue } from '../../bridge';
import { errorText } from '../../lib/errorText';
import { loadFirmwareCatalogue, RELEASE_CHANNELS_CHANGED } from '../../lib/firmwareCatalogue';
import { latestOnly } from '../../lib/latestOnly';

export type CatalogueState =
  | { state: 'loading' }
  | { state: 'failed'; message: string }
  | { state: 'loaded'; catalogue: FirmwareCatalogue };

// The list, read when the card first shows and again whenever the release channels change; only the newest
// read may change what the card shows.
export function useFirmwareCatalogue(): { catalogue: CatalogueState; reload: () => void } {
  const [catalogue, setCatalogue] = useState<CatalogueState>({ state: 'loading' });
  const [requests] = useState(latestOnly);

  const fetchList = useCallback(() => {
    const current = requests.begin();
    loadFirmwareCatalogue().then(
      (loaded) => current() && setCatalogue({ state: 'loaded', catalogue: loaded }),
      (error: unknown) => {
        console.warn('[Flasher] Firmware list unavailable:', errorText(error));
        if (current()) setCatalogue({ state: 'failed', message: `The firmware list is unavailable. ${errorText(error)}` });
      },
    );
  }, [requests]);

  const reload = useCallback(() => {
    setCatalogue({ state: 'loading' });
    fetchList();
  }, [fetchList]);

  useEffect(() => {
    fetchList();
    window.addEventListener(RELEASE_CHANNELS_CHANGED, reload);
    return () => {
      window.removeEventListener(RELEASE_CHANNELS_CHANGED, reload);
      requests.invalidate();
    };
  }, [fetchList, reload, requests]);

  return { catalogue, reload };
}
