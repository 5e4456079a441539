import { BarChart3 } from 'lucide-react';
import { useState } from 'react';

import { StatsExplanation, useUsageStats } from '../../components/UsageStats';
import { SwitchRow } from '../../components/SwitchRow';
import { errorText } from '../../lib/errorText';
import { setStatsConsent } from '../../lib/usageStats';
import { Card } from './Card';

export function UsageStatsCard() {
  const { available, consent } = useUsageStats();
  const [problem, setProblem] = useState<string | null>(null);

  async function change(on: boolean) {
    setProblem(null);
    try {
      await setStatsConsent(on);
    } catch (error) {
      setProblem(`Couldn't change the setting: ${errorText(error)}`);
    }
  }

  if (!available) return null;
  return (
    <Card title="Usage statistics" icon={BarChart3} testId="usage-statistics">
      <SwitchRow
        checked={consent === true}
        onChange={(on) => void change(on)}
        label="Share anonymous usage statistics"
        testId="stats-switch"
      />
      {problem && <p className="text-sm text-destructive">{problem}</p>}
      <StatsExplanation />
      <p className="text-sm text-muted-foreground">Turning it off deletes what this PC sent from VKT's server.</p>
    </Card>
  );
}
