import { useEffect, useState } from 'react';
import { Outlet } from 'react-router-dom';

import { appVersion } from '../bridge';
import { errorText } from '../lib/errorText';

export function AppShell() {
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    appVersion().then(
      (value) => live && setVersion(value),
      (error: unknown) => console.warn(`App version unavailable: ${errorText(error)}`),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="flex min-h-screen flex-col">
      <main className="mx-auto w-full max-w-4xl flex-1 px-8 py-10">
        <Outlet />
      </main>
      <footer className="border-t border-border px-8 py-3 text-xs text-muted-foreground">
        <span data-testid="app-version">VKT Config v{version ?? '...'}</span>
      </footer>
    </div>
  );
}
