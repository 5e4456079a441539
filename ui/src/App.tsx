import { useState } from 'react';
import { createBrowserRouter, Navigate, RouterProvider, type RouteObject } from 'react-router-dom';

import { lazyPart } from './components/lazyPart';
import { PageErrorBoundary } from './components/PageErrorBoundary';
import { ThemeProvider } from './components/theme';
import { StatsConsentDialog } from './components/UsageStats';
import { DashboardPage } from './features/dashboard/DashboardPage';
import { DashboardLayout } from './features/layout/DashboardLayout';
import { SetupPage } from './features/setup/SetupPage';

// The first visit opens Setup and then the dashboard; the other pages come in their own files.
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
    element: <DashboardLayout />,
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
