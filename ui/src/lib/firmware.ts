import type { FirmwareInfo } from '../bridge';
import { compareVersions } from './versions';

export interface FirmwareInformation {
  version: string;
  minApp: string;
  buildId: string | null;
  // False when the pedal answered no version report (firmware 1.0.0 has none).
  reported: boolean;
  signingKey: string;
}

export const MINIMUM_FIRMWARE = '1.0.0';

export function firmwareInformation(report: FirmwareInfo | null | undefined): FirmwareInformation {
  if (!report) return { version: '1.0.0', minApp: '0.0', buildId: null, reported: false, signingKey: 'dev' };
  return {
    version: `${report.major}.${report.minor}.${report.patch}`,
    minApp: `${report.minAppMajor}.${report.minAppMinor}`,
    buildId: report.buildId ?? null,
    reported: true,
    signingKey: report.signingKey ?? 'dev',
  };
}

export type Feature =
  | 'brakeZeroOnPedal'
  | 'brakeLinearization'
  | 'brakeZeroInApp'
  | 'testSwapUpdates'
  | 'inputDiagnostics'
  | 'inputResponse'
  | 'lowReadingsDisconnect';

const FEATURES: Record<Feature, { since?: string; until?: string }> = {
  brakeZeroOnPedal: { since: '1.1.0' },
  brakeLinearization: { since: '1.1.0' },
  brakeZeroInApp: { until: '1.1.0' },
  testSwapUpdates: { since: '1.1.0' },
  inputDiagnostics: { since: '1.2.0' },
  inputResponse: { since: '1.2.0' },
  lowReadingsDisconnect: { since: '1.2.0' },
};

export function hasFeature(firmware: Pick<FirmwareInformation, 'version'> | null, feature: Feature): boolean {
  if (!firmware) return false;
  const { since, until } = FEATURES[feature];
  try {
    if (since && compareVersions(firmware.version, since) < 0) return false;
    if (until && compareVersions(firmware.version, until) >= 0) return false;
    return true;
  } catch {
    return false;
  }
}

export type Compatibility =
  | { verdict: 'compatible' }
  | { verdict: 'updateFirmware'; firmware: string; required: string }
  | { verdict: 'updateApp'; app: string; required: string };

export function compatibility(firmware: FirmwareInformation, appVersion: string): Compatibility {
  if (compareVersions(firmware.version, MINIMUM_FIRMWARE) < 0) {
    return { verdict: 'updateFirmware', firmware: firmware.version, required: MINIMUM_FIRMWARE };
  }
  if (compareVersions(appVersion, firmware.minApp) < 0) {
    return { verdict: 'updateApp', app: appVersion, required: firmware.minApp };
  }
  return { verdict: 'compatible' };
}
