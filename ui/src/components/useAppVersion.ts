import { useEffect, useState } from 'react';

import { errorText } from '../lib/errorText';
import { appVersion } from '../lib/hostInfo';

export function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    appVersion().then(
      (value) => live && setVersion(value),
      (error: unknown) => console.warn(`[App] Version unavailable: ${errorText(error)}`),
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}
