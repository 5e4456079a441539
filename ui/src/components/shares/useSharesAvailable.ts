import { useEffect, useState } from 'react';

import { sharesAvailable } from '../../lib/shares/service';

// Whether this build can share codes (an https server); false until known, and when the question fails.
export function useSharesAvailable(): boolean {
  const [available, setAvailable] = useState(false);
  useEffect(() => {
    let live = true;
    void sharesAvailable().then((answer) => live && setAvailable(answer));
    return () => {
      live = false;
    };
  }, []);
  return available;
}
