import { Suspense, useEffect, useState } from 'react';
import { Outlet, useLocation, useNavigate } from 'react-router-dom';

import { invoke, listen } from '../../bridge';
import { AppUpdateContext, useAppUpdate, useAppUpdateModel } from '../../components/appUpdate';
import { BrakeForceProvider } from '../../components/brakeForce';
import { DebugContext } from '../../components/debug';
import { PageErrorBoundary } from '../../components/PageErrorBoundary';
import { AvailabilityContext } from '../../components/serverAvailability';
import { SessionProvider, useSessionState } from '../../components/session';
import { SimulatedPedalPanel } from '../../components/SimulatedPedalPanel';
import { UpdateDialogs } from '../../components/UpdateDialog';
import { AppUpdateModel, readMakerVersionFile } from '../../lib/appUpdate/model';
import { appVersion } from '../../lib/hostInfo';
import { backgroundRefreshHz } from '../../lib/refreshRate';
import { ServerAvailabilityWatcher } from '../../lib/serverAvailability';
import { serverClient } from '../../lib/serverClient';
import { PedalSession } from '../../lib/session/pedalSession';
import { readSidebarExpanded, writeSidebarExpanded } from '../../lib/sidebarCookie';
import { CompatibilityView } from './CompatibilityView';
import { CloseGuard, LeaveGuard } from './Guards';
import { Header } from './Header';
import { Notices } from './Notices';
import { PedalForStatistics } from './PedalForStatistics';
import { Sidebar } from './Sidebar';

// The frame of every "/dashboard" path. It owns, for one visit of those paths, the pedal session, the
// server-availability watcher and the application update; leaving the paths ends them and their timers.
export function DashboardLayout() {
  const navigate = useNavigate();
  const [session] = useState(() => new PedalSession({ invoke, appVersion, backgroundRate: backgroundRefreshHz }));
  const [watcher] = useState(() => new ServerAvailabilityWatcher(serverClient));
  const [updates] = useState(
    () => new AppUpdateModel({ invoke, listen, appVersion, readVersionFile: readMakerVersionFile }),
  );
  const [showDebug, setShowDebug] = useState(false);
  const [expanded, setExpanded] = useState(() => readSidebarExpanded());

  useEffect(() => {
    session.start();
    return () => session.stop();
  }, [session]);
  useEffect(() => session.onReturnToSetup(() => navigate('/')), [session, navigate]);

  useEffect(() => {
    watcher.start();
    return () => watcher.stop();
  }, [watcher]);

  useEffect(() => {
    void updates.start();
    return () => updates.stop();
  }, [updates]);

  const toggleSidebar = () =>
    setExpanded((was) => {
      writeSidebarExpanded(!was);
      return !was;
    });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'b') {
        event.preventDefault();
        toggleSidebar();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <SessionProvider session={session}>
      <AppUpdateContext.Provider value={updates}>
        <AvailabilityContext.Provider value={watcher}>
          <BrakeForceProvider>
            <DebugContext.Provider value={{ showDebug, setShowDebug }}>
              <div className="flex h-screen overflow-hidden">
                <Sidebar expanded={expanded} />
                <div className="flex min-w-0 flex-1 flex-col">
                  <Header onToggleSidebar={toggleSidebar} />
                  <NoticesWithUpdate />
                  {/* Its size comes from the window, never from its content, so it contains its layout and paint:
                      a live reading's new text is laid out within it, and WebKit, drawing without compositing,
                      no longer repaints the sidebar with every frame of the live view. */}
                  <main className="min-h-0 flex-1 overflow-y-auto [contain:strict]">
                    <Page />
                  </main>
                </div>
              </div>
              <LeaveGuard />
              <CloseGuard />
              <SimulatedPedalPanel />
              <SessionUpdateDialogs />
              <PedalForStatistics />
            </DebugContext.Provider>
          </BrakeForceProvider>
        </AvailabilityContext.Provider>
      </AppUpdateContext.Provider>
    </SessionProvider>
  );
}

function Page() {
  const { pathname } = useLocation();
  const { compatibility } = useSessionState();
  const closed = compatibility && compatibility.verdict !== 'compatible' && pathname !== '/dashboard/system';
  return (
    <PageErrorBoundary key={pathname} insideDashboard>
      {/* Pages in their own files show nothing until their file has arrived: a few milliseconds from memory. */}
      <Suspense fallback={null}>{closed ? <CompatibilityView verdict={compatibility} /> : <Outlet />}</Suspense>
    </PageErrorBoundary>
  );
}

// The update dialog asks to apply or discard unapplied changes before a restart.
function SessionUpdateDialogs() {
  const { dirty, loadedSlot } = useSessionState();
  return <UpdateDialogs dirty={dirty} loadedSlot={loadedSlot} />;
}

// The notices' "appUpdate" button works while a newer configurator is known, and opens the update dialog.
function NoticesWithUpdate() {
  const model = useAppUpdateModel();
  const { offer } = useAppUpdate();
  return <Notices appUpdate={{ newerKnown: offer !== null, open: () => model.openDialog() }} />;
}
