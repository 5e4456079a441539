import { useState } from 'react';
import { useLocation, useSearchParams } from 'react-router-dom';

import { readText } from '../../../lib/storage';

// Here rather than with the wizard, which comes in its own file only when it opens.
export const SKIP_WIZARD_KEY = 'vkt_skip_wizard';

// The wizard opens over the dashboard unless the owner asked not to be asked again, and always when the
// address says `wizard=true` (the sidebar's button). Closing it hides it for this visit of the page and takes
// `wizard=true` out of the address; a later `wizard=true` opens it again.
export function useWizardOpen(): { open: boolean; close: () => void } {
  const location = useLocation();
  const [searchParams, setSearchParams] = useSearchParams();
  const asked = searchParams.get('wizard') === 'true';
  const [closed, setClosed] = useState(false);
  const [seenKey, setSeenKey] = useState(location.key);
  if (location.key !== seenKey) {
    setSeenKey(location.key);
    if (asked) setClosed(false);
  }
  // As it was when the page was shown: ticking "Do not ask me this again" in the wizard does not close it.
  const [skipAtVisit] = useState(() => readText(SKIP_WIZARD_KEY) === 'true');
  const open = !closed && (asked || !skipAtVisit);
  return {
    open,
    close: () => {
      setClosed(true);
      if (asked) {
        setSearchParams(
          (params) => {
            params.delete('wizard');
            return params;
          },
          { replace: true },
        );
      }
    },
  };
}
