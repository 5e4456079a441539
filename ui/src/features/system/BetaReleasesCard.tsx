import { FlaskConical } from 'lucide-react';
import { useEffect, useState } from 'react';

import { invoke } from '../../bridge';
import { SwitchRow } from '../../components/SwitchRow';
import { errorText } from '../../lib/errorText';
import { RELEASE_CHANNELS_CHANGED } from '../../lib/firmwareCatalogue';
import { Card } from './Card';

export function BetaReleasesCard() {
  const [beta, setBeta] = useState<boolean | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    invoke('release_channels_status').then(
      (status) => live && setBeta(status.available ? status.beta : null),
      (error: unknown) => console.warn('[Channels] No status:', errorText(error)),
    );
    return () => {
      live = false;
    };
  }, []);

  async function change(on: boolean) {
    setProblem(null);
    try {
      await invoke('set_beta_releases', { on });
      setBeta(on);
      window.dispatchEvent(new Event(RELEASE_CHANNELS_CHANGED));
    } catch (error) {
      setProblem(`Couldn't change the setting: ${errorText(error)}`);
    }
  }

  if (beta === null) return null;
  return (
    <Card title="Release channels" icon={FlaskConical} testId="beta-releases">
      <SwitchRow
        checked={beta}
        onChange={(on) => void change(on)}
        label="Beta releases"
        description="Get new firmware and configurator versions before everyone else. Beta versions are tested less."
        testId="beta-switch"
      />
      {problem && <p className="text-sm text-destructive">{problem}</p>}
    </Card>
  );
}
