import { Wrench } from 'lucide-react';
import { Suspense, useEffect, useState } from 'react';

import { platformInfo } from '../../lib/hostInfo';
import type { Os } from '../../lib/firmwareUpdate/steps';
import { lazyPart } from '../../components/lazyPart';
import { UsbAccessCard } from './UsbAccessCard';
import { UsbDriversCard } from './UsbDriversCard';

const FirmwareCard = lazyPart(() => import('./FirmwareCard').then((m) => ({ default: m.FirmwareCard })));

// " Hardware Tools": the firmware card and, beside it, USB access on Linux or the USB drivers elsewhere.
export function HardwareTools() {
  const [os, setOs] = useState<Os | null>(null);
  useEffect(() => {
    let live = true;
    void platformInfo().then((info) => live && setOs(info.os));
    return () => {
      live = false;
    };
  }, []);

  return (
    <section className="space-y-3" data-testid="hardware-tools">
      <h2 className="flex items-center gap-2 text-lg">
        <Wrench aria-hidden className="size-5 text-primary" />
        {' Hardware Tools'}
      </h2>
      <div className="grid items-start gap-5 lg:grid-cols-[3fr_2fr]">
        <Suspense fallback={null}>
          <FirmwareCard />
        </Suspense>
        {os === 'linux' && <UsbAccessCard />}
        {(os === 'windows' || os === 'macos') && <UsbDriversCard os={os} />}
      </div>
    </section>
  );
}
