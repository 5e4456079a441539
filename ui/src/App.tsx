import { Suspense, useState } from 'react';
import { createBrowserRouter, Navigate, RouterProvider, type RouteObject } from 'react-router-dom';

import { lazyPart } from './components/lazyPart';
import { PageErrorBoundary } from './components/PageErrorBoundary';
import { ThemeProvider } from './components/theme';
import { StatsConsentDialog } from './components/UsageStats';
import { SetupPage } from './features/setup/SetupPage';

// Only Setup, the first page, is in the first script file, so that the window's first frame waits for no more
// than it shows. The dashboard and the other pages come in their own files, fetched ahead once that frame is
// drawn, the dashboard first; a navigation to one that is not in yet stays on the page it leaves until it is
// (the router's navigations are transitions).
const DashboardLayout = lazyPart(() =>
  import('./features/layout/DashboardLayout').then((m) => ({ default: m.DashboardLayout })),
);
const DashboardPage = lazyPart(() =>
  import('./features/dashboard/DashboardPage').then((m) => ({ default: m.DashboardPage })),
);
const TravelPage = lazyPart(() => import('./features/travel/TravelPage').then((m) => ({ default: m.TravelPage })));
const SystemPage = lazyPart(() => import('./features/system/SystemPage').then((m) => ({ default: m.SystemPage })));
const BetaPage = lazyPart(() => import('./features/beta/BetaPage'));

export const routes: RouteObject[] = [
  {
    path: '/',
    element: (
      <PageErrorBoundary insideDashboard={false}>
        <SetupPage />
      </PageErrorBoundary>
    ),
  },
  {
    path: '/dashboard',
    element: (
      <Suspense fallback={null}>
        <DashboardLayout />
      </Suspense>
    ),
    children: [
      { index: true, element: <DashboardPage /> },
      { path: 'travel', element: <TravelPage /> },
      { path: 'system', element: <SystemPage /> },
      { path: 'beta', element: <BetaPage /> },
    ],
  },
  // Anything else. (The program's start page, "/index.html", is taken to "/" before the router starts.)
  { path: '*', element: <Navigate to="/" replace /> },
];

export function App() {
  // One router per mounted app, so that every test starts from the address it set.
  const [router] = useState(() =>
    createBrowserRouter(routes, {
      future: {
        v7_relativeSplatPath: true,
        v7_fetcherPersist: true,
        v7_normalizeFormMethod: true,
        v7_partialHydration: true,
        v7_skipActionErrorRevalidation: true,
      },
    }),
  );
  return (
    <ThemeProvider>
      <RouterProvider router={router} future={{ v7_startTransition: true }} />
      {/* Over every route, Setup included. */}
      <StatsConsentDialog />
    </ThemeProvider>
  );
}
