import { Copy, Fingerprint } from 'lucide-react';
import { useEffect, useState } from 'react';

import { invoke } from '../../bridge';
import { Button } from '../../components/Button';
import { useShowDebug } from '../../components/debug';
import { useSessionState } from '../../components/session';
import { errorText } from '../../lib/errorText';
import { copyText } from '../../lib/notify';
import { supportCode } from '../../lib/supportCode';
import { Card } from './Card';

type Identity = { state: 'waiting' } | { state: 'read'; raw: string } | { state: 'unavailable' };

export function DeviceIdentityCard() {
  const { status } = useSessionState();
  const showDebug = useShowDebug();
  const connected = status === 'connected';
  const [identity, setIdentity] = useState<Identity>({ state: 'waiting' });
  const [copied, setCopied] = useState(false);
  const [readFor, setReadFor] = useState(connected);
  if (readFor !== connected) {
    setReadFor(connected);
    if (!connected) setIdentity({ state: 'waiting' });
  }

  useEffect(() => {
    if (!connected) return;
    let live = true;
    invoke('read_device_uid').then(
      (raw) => live && setIdentity({ state: 'read', raw }),
      (error: unknown) => {
        console.warn('Failed to read UID:', errorText(error));
        if (live) setIdentity({ state: 'unavailable' });
      },
    );
    return () => {
      live = false;
    };
  }, [connected]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  const code = identity.state === 'read' ? supportCode(identity.raw) : null;
  return (
    <Card title="Device Identity" subtitle="Hardware identifier for customer support" icon={Fingerprint} testId="device-identity">
      {identity.state === 'waiting' && <p className="text-sm text-muted-foreground">Waiting for connection...</p>}
      {identity.state === 'unavailable' && <p className="text-sm text-muted-foreground">Unavailable</p>}
      {code && (
        <div className="flex flex-wrap items-center justify-between gap-3">
          <code data-testid="support-code" className="rounded-lg bg-background px-3 py-2 font-mono text-base tracking-wider">
            {code}
          </code>
          <Button variant="outline" className="py-1.5" onClick={() => void copyText(code).then(() => setCopied(true))}>
            <Copy aria-hidden className="size-4" />
            {copied ? 'Copied' : 'Copy'}
          </Button>
        </div>
      )}
      {code && showDebug && identity.state === 'read' && (
        <p className="font-mono text-xs break-all text-muted-foreground">Raw: {identity.raw}</p>
      )}
    </Card>
  );
}
