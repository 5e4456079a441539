import { useEffect, useEffectEvent, useState } from 'react';
import { useBlocker } from 'react-router-dom';

import { closeWindow, onCloseRequested } from '../../bridge';
import { UnappliedChangesDialog } from '../../components/Dialog';
import { useSessionState } from '../../components/session';
import { errorText } from '../../lib/errorText';

const isDashboard = (path: string) => path === '/dashboard' || path.startsWith('/dashboard/');

// Holds a way out of the dashboard (the return to Setup after the pedal went away) while there are edits
// that were not applied; a pedal that comes back lets the held navigation go by itself.
export function LeaveGuard() {
  const { dirty, status, loadedSlot } = useSessionState();
  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) => dirty && isDashboard(currentLocation.pathname) && !isDashboard(nextLocation.pathname),
  );

  useEffect(() => {
    if (blocker.state === 'blocked' && status === 'connected') blocker.reset();
  }, [blocker, status]);

  return (
    <UnappliedChangesDialog
      open={blocker.state === 'blocked'}
      text={`The pedal is gone, so the app goes back to Setup. That discards your unapplied changes to P${loadedSlot}. Stay here to keep them while the app keeps looking for the pedal.`}
      leaveLabel="Discard & Leave"
      onStay={() => blocker.state === 'blocked' && blocker.reset()}
      onLeave={() => blocker.state === 'blocked' && blocker.proceed()}
    />
  );
}

async function close() {
  try {
    await closeWindow();
  } catch (error) {
    console.error("[Telemetry] Couldn't close the window:", errorText(error));
  }
}

export function CloseGuard() {
  const { dirty, loadedSlot } = useSessionState();
  const [asking, setAsking] = useState(false);
  const closeRequested = useEffectEvent(() => {
    if (dirty) setAsking(true);
    else void close();
  });

  useEffect(() => {
    let lift: (() => void) | null = null;
    let gone = false;
    onCloseRequested(() => closeRequested()).then(
      (unwatch) => {
        if (gone) unwatch();
        else lift = unwatch;
      },
      (error: unknown) => console.error("[Telemetry] Couldn't watch the window closing:", errorText(error)),
    );
    return () => {
      gone = true;
      lift?.();
    };
  }, []);

  return (
    <UnappliedChangesDialog
      open={asking}
      text={`Closing the app discards your unapplied changes to P${loadedSlot}.`}
      leaveLabel="Discard & Close"
      onStay={() => setAsking(false)}
      onLeave={() => {
        setAsking(false);
        void close();
      }}
    />
  );
}
