import { describe, expect, it } from 'vitest';

import { compatibility, firmwareInformation, hasFeature, type Feature } from './firmware';
import { compareVersions, parseVersion } from './versions';

describe('versions', () => {
  it.each([
    ['1.2.3', { major: 1, minor: 2, patch: 3 }],
    ['v1.2', { major: 1, minor: 2, patch: 0 }],
    ['2', { major: 2, minor: 0, patch: 0 }],
    ['1.2.0-beta.1', { major: 1, minor: 2, patch: 0 }],
    ['1.2.0+build7', { major: 1, minor: 2, patch: 0 }],
  ])('reads %s', (text, version) => expect(parseVersion(text)).toEqual(version));

  it.each(['', 'one', '1..2', '1.2.3.4', 'v'])('refuses %j', (text) =>
    expect(() => parseVersion(text)).toThrow(`Not a version: "${text}"`),
  );

  it('compares numerically, not as text', () => {
    expect(compareVersions('1.10.0', '1.9.9')).toBeGreaterThan(0);
    expect(compareVersions('1.0', '1.0.0')).toBe(0);
    expect(compareVersions('0.9.0', '1.0.0')).toBeLessThan(0);
  });
});

describe('firmware information', () => {
  it('treats a pedal that reports nothing as firmware 1.0.0 that needs no particular configurator', () => {
    const info = firmwareInformation(null);
    expect(info).toEqual({ version: '1.0.0', minApp: '0.0', buildId: null, reported: false, signingKey: 'dev' });
    expect(compatibility(info, '1.2.3')).toEqual({ verdict: 'compatible' });
  });

  it('joins the reported numbers and defaults a missing key to "dev"', () => {
    expect(
      firmwareInformation({ layout: 1, major: 1, minor: 2, patch: 7, minAppMajor: 1, minAppMinor: 4, buildId: 'abc', signingKey: null }),
    ).toEqual({ version: '1.2.7', minApp: '1.4', buildId: 'abc', reported: true, signingKey: 'dev' });
  });

  const features: [Feature, string[], string[]][] = [
    ['brakeZeroOnPedal', ['1.1.0', '2.0.0'], ['1.0.9']],
    ['brakeLinearization', ['1.1.0'], ['1.0.0']],
    ['brakeZeroInApp', ['1.0.0', '1.0.3'], ['1.1.0', '1.2.0']],
    ['testSwapUpdates', ['1.1.0'], ['1.0.0']],
    ['inputDiagnostics', ['1.2.0'], ['1.1.9']],
    ['inputResponse', ['1.2.0'], ['1.1.0']],
    ['lowReadingsDisconnect', ['1.2.0', '1.3.0'], ['1.1.0']],
  ];
  it.each(features)('knows which firmware has %s', (feature, having, lacking) => {
    for (const version of having) expect(hasFeature({ version }, feature)).toBe(true);
    for (const version of lacking) expect(hasFeature({ version }, feature)).toBe(false);
    expect(hasFeature(null, feature)).toBe(false);
  });

  it.each([
    { firmware: '0.9.0', minApp: '0.0', app: '1.2.3', verdict: { verdict: 'updateFirmware', firmware: '0.9.0', required: '1.0.0' } },
    { firmware: '1.3.0', minApp: '1.5', app: '1.4.0', verdict: { verdict: 'updateApp', app: '1.4.0', required: '1.5' } },
    // A firmware too old wins over an app too old.
    { firmware: '0.9.0', minApp: '9.0', app: '1.4.0', verdict: { verdict: 'updateFirmware', firmware: '0.9.0', required: '1.0.0' } },
    { firmware: '1.2.0', minApp: '1.2', app: '1.2.0', verdict: { verdict: 'compatible' } },
  ])('judges firmware $firmware (needs app $minApp) with app $app', ({ firmware, minApp, app, verdict }) => {
    expect(compatibility({ version: firmware, minApp, buildId: null, reported: true, signingKey: 'dev' }, app)).toEqual(verdict);
  });
});
