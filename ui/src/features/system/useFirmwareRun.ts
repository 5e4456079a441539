import { useState, useSyncExternalStore } from 'react';

import { invoke } from '../../bridge';
import { useSession } from '../../components/session';
import { errorText } from '../../lib/errorText';
import { FirmwareUpdateRun, type RunState } from '../../lib/firmwareUpdate/run';
import { platformInfo } from '../../lib/hostInfo';

// The firmware card's update run, with the pedal session's hold and the statistics behind it.
export function useFirmwareRun(): { run: FirmwareUpdateRun; state: RunState } {
  const session = useSession();
  const [run] = useState(
    () =>
      new FirmwareUpdateRun({
        invoke,
        os: async () => (await platformInfo()).os,
        hold: session.flash,
        recordFlash: (record) => {
          invoke('stats_record_flash', { record }).catch((error: unknown) =>
            console.warn('[Stats] stats_record_flash:', errorText(error)),
          );
        },
      }),
  );
  const state = useSyncExternalStore(run.subscribe, run.getState);
  return { run, state };
}
