import { Usb } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';

import { invoke, type UsbAccessStatus } from '../../bridge';
import { Button } from '../../components/Button';
import { UsbAccessDialog } from '../../components/UsbAccessDialog';
import { errorText } from '../../lib/errorText';
import { Card } from './Card';

const RULE_TEXTS: Record<string, string> = {
  current: 'Access to VKT pedals is set up.',
  outdated: 'Access to VKT pedals is set up with an older rule. Update it so games see the pedals as a controller.',
};
const MISSING = "Access to VKT pedals isn't set up. The app can't open the pedal without it.";

// "USB access" (Linux): whether the udev rule that lets this user open the pedal is in place, and the way
// to put it there.
export function UsbAccessCard() {
  const [status, setStatus] = useState<UsbAccessStatus | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [dialog, setDialog] = useState(false);

  const refresh = useCallback(() => {
    invoke('usb_access_status').then(
      (answer) => {
        setStatus(answer);
        setProblem(null);
      },
      (error: unknown) => setProblem(errorText(error)),
    );
  }, []);
  useEffect(refresh, [refresh]);

  const state = status?.ruleState;
  return (
    <Card
      title="USB access"
      subtitle="Linux needs a rule before the app can open the pedal: for its settings and for firmware updates."
      icon={Usb}
      testId="usb-access"
    >
      {status && (
        <p data-testid="usb-access-state" className={`text-sm ${state === 'current' ? 'text-green-700 dark:text-green-400' : 'text-amber-600 dark:text-amber-400'}`}>
          {(state && RULE_TEXTS[state]) ?? MISSING}
        </p>
      )}
      {problem && <p className="text-sm text-destructive">{problem}</p>}
      {status && state !== 'current' && (
        <Button variant="outline" onClick={() => setDialog(true)}>
          {state === 'outdated' ? 'Update access' : 'Allow access to the pedal'}
        </Button>
      )}
      <UsbAccessDialog
        open={dialog}
        onClose={(setUp) => {
          setDialog(false);
          if (setUp) refresh();
        }}
      />
    </Card>
  );
}
