import { useEffect, useState, useSyncExternalStore } from 'react';
import { useNavigate } from 'react-router-dom';

import { invoke } from '../../bridge';
import { platformInfo } from '../../lib/hostInfo';
import { SetupConnection, type SetupState } from '../../lib/session/setupConnection';

// The Setup page's connection for as long as the page is shown; it looks for the pedal by itself while
// `lookForPedal` is on and access to the pedal is not missing.
export function useSetupConnection(lookForPedal: boolean): { state: SetupState; connection: SetupConnection } {
  const navigate = useNavigate();
  const [connection] = useState(() => new SetupConnection({ invoke, platformInfo, connected: () => navigate('/dashboard') }));
  const state = useSyncExternalStore(connection.store.subscribe, connection.store.get);

  useEffect(() => {
    connection.open();
    return () => connection.close();
  }, [connection]);
  useEffect(() => {
    if (!lookForPedal || state.accessMissing) return;
    connection.startLooking();
    return () => connection.stopLooking();
  }, [connection, lookForPedal, state.accessMissing]);

  return { state, connection };
}
