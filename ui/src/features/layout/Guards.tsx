import { useEffect, useEffectEvent, useState } from 'react';
import { useBlocker } from 'react-router-dom';

import { closeWindow, onCloseRequested } from '../../bridge';
import { LeaveDialog, UnappliedChangesDialog } from '../../components/Dialog';
import { useFlashHold, useSessionState } from '../../components/session';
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

// Closing the window asks first while a firmware update has the pedal, or while there are unapplied edits.
export function CloseGuard() {
  const { dirty, loadedSlot } = useSessionState();
  const { flashing } = useFlashHold();
  const [asking, setAsking] = useState<'flash' | 'edits' | null>(null);
  const closeRequested = useEffectEvent(() => {
    if (flashing) setAsking('flash');
    else if (dirty) setAsking('edits');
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

  const leave = () => {
    setAsking(null);
    void close();
  };
  return (
    <>
      <LeaveDialog
        open={asking === 'flash'}
        title="Firmware update running"
        text="The app is writing new firmware into the pedal. Closing it now stops the update: the pedal stays in update mode until you unplug it and plug it back in, and then starts the firmware it had."
        stayLabel="Keep Updating"
        leaveLabel="Stop & Close"
        onStay={() => setAsking(null)}
        onLeave={leave}
        testId="flash-close-dialog"
      />
      <UnappliedChangesDialog
        open={asking === 'edits'}
        text={`Closing the app discards your unapplied changes to P${loadedSlot}.`}
        leaveLabel="Discard & Close"
        onStay={() => setAsking(null)}
        onLeave={leave}
      />
    </>
  );
}
