import { lazy, Suspense, useState } from 'react';
import { createBrowserRouter, Navigate, RouterProvider, type RouteObject } from 'react-router-dom';

import { PageErrorBoundary } from './components/PageErrorBoundary';
import { ThemeProvider } from './components/theme';
import { StatsConsentDialog } from './components/UsageStats';
import { DashboardPage } from './features/dashboard/DashboardPage';
import { DashboardLayout } from './features/layout/DashboardLayout';
import { SetupPage } from './features/setup/SetupPage';
import { SystemPage } from './features/system/SystemPage';
import { TravelPage } from './features/travel/TravelPage';

const BetaPage = lazy(() => import('./features/beta/BetaPage'));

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
      {
        path: 'beta',
        element: (
          <Suspense fallback={null}>
            <BetaPage />
          </Suspense>
        ),
      },
    ],
  },
  // Anything else, including the program's own start page "/index.html".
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
