import { describe, expect, it } from 'vitest';

import type { CatalogueEntry, FirmwareCatalogue } from '../bridge';
import { firmwareInformation, type FirmwareInformation } from './firmware';
import {
  choiceLabel,
  confirmationTexts,
  firmwareChoices,
  installAction,
  installButtonText,
  selectedChoice,
  sizeText,
  statusLines,
  type ChoiceContext,
} from './firmwareChoices';

function entry(version: string, fields: Partial<CatalogueEntry> = {}): CatalogueEntry {
  return {
    version,
    buildId: null,
    channel: 'stable',
    released: '2026-11-02',
    url: `https://vektorik.com/firmware/${version}.bin`,
    size: 184320,
    sha256: `${version}-${fields.channel ?? 'stable'}-${fields.signingKey ?? 'dev'}`,
    minApp: '1.0',
    security: false,
    notes: '',
    signingKey: 'dev',
    ...fields,
  };
}

function pedal(version: string, fields: Partial<FirmwareInformation> = {}): FirmwareInformation {
  return { version, minApp: '1.0', buildId: null, reported: true, signingKey: 'dev', ...fields };
}

const context = (fields: Partial<ChoiceContext> = {}): ChoiceContext => ({
  appVersion: '1.4.0',
  installed: pedal('1.0.0'),
  betaReleases: false,
  showDebug: false,
  ...fields,
});

// Each choice as "version channel [recommended] [installed]".
const summary = (entries: CatalogueEntry[], fields: Partial<ChoiceContext> = {}) =>
  firmwareChoices(entries, context(fields)).choices.map(
    (choice) => `${choice.version} ${choice.channel}${choice.recommended ? ' R' : ''}${choice.installed ? ' I' : ''}`,
  );

describe('the choices for a pedal', () => {
  const list = [
    entry('1.3.0', { channel: 'staged' }),
    entry('1.4.0', { channel: 'beta' }),
    entry('1.2.0', { buildId: 'abc' }),
    entry('1.2.0', { channel: 'nightly', sha256: 'nightly-1.2.0' }),
    entry('1.1.0'),
  ];

  it.each([
    ['release channels only with beta off', {}, ['1.3.0 staged R', '1.2.0 stable', '1.1.0 stable']],
    ['beta on: beta entries are offered and recommended', { betaReleases: true }, ['1.4.0 beta R', '1.3.0 staged', '1.2.0 stable', '1.1.0 stable']],
    [
      'Advanced Debug offers every channel, recommends as before, and puts stable before other channels of a version',
      { showDebug: true },
      ['1.4.0 beta', '1.3.0 staged R', '1.2.0 stable', '1.2.0 nightly', '1.1.0 stable'],
    ],
    ['the installed version with the same build is marked', { installed: pedal('1.2.0', { buildId: 'abc' }) }, ['1.3.0 staged R', '1.2.0 stable I', '1.1.0 stable']],
    ['another build of the installed version is not', { installed: pedal('1.2.0', { buildId: 'xyz' }) }, ['1.3.0 staged R', '1.2.0 stable', '1.1.0 stable']],
    ['a pedal without a build id counts as the same build', { installed: pedal('1.1.0') }, ['1.3.0 staged R', '1.2.0 stable', '1.1.0 stable I']],
  ])('%s', (_, fields, expected) => {
    expect(summary(list, fields)).toEqual(expected);
  });

  it('offers only entries signed with the pedal key; no firmware information means "dev"', () => {
    const mixed = [entry('1.3.0', { signingKey: 'vkt-2' }), entry('1.2.0', { signingKey: 'vkt-1' }), entry('1.1.0', { signingKey: undefined })];
    expect(summary(mixed, { installed: pedal('1.0.0', { signingKey: 'vkt-2' }) })).toEqual(['1.3.0 stable R']);
    expect(summary(mixed, { installed: null })).toEqual(['1.1.0 stable R']);
    expect(summary(mixed, { installed: firmwareInformation(null) })).toEqual(['1.1.0 stable R']);
  });

  it('drops entries that are not versions, too old, or repeat an image', () => {
    const entries = [
      entry('1.5', { sha256: 'short' }),
      entry('0.9.0'),
      entry('1.2.0', { minApp: 'soon' }),
      entry('1.1.0', { sha256: 'same' }),
      entry('1.1.0', { channel: 'beta', sha256: 'same' }),
    ];
    expect(summary(entries, { betaReleases: true })).toEqual(['1.5 stable R', '1.1.0 stable']);
  });

  it('names the newest firmware that needs a newer configurator', () => {
    const entries = [entry('1.3.0', { minApp: '1.5' }), entry('1.2.0')];
    const { choices, needsNewerApp } = firmwareChoices(entries, context());
    expect(choices.map((choice) => choice.version)).toEqual(['1.2.0']);
    expect(needsNewerApp).toMatchObject({ version: '1.3.0', minApp: '1.5' });
    // An older entry that needs a newer configurator is no news.
    expect(firmwareChoices([entry('1.3.0'), entry('1.2.0', { minApp: '9.0' })], context()).needsNewerApp).toBeNull();
    expect(firmwareChoices([entry('1.2.0', { minApp: '9.0' })], context()).needsNewerApp?.version).toBe('1.2.0');
  });

  it('keeps the selection while the list has it, else takes the recommended one, else the first', () => {
    const { choices } = firmwareChoices(list, context({ showDebug: true }));
    expect(selectedChoice(choices, '1.1.0-stable-dev')?.version).toBe('1.1.0');
    expect(selectedChoice(choices, 'gone')?.version).toBe('1.3.0');
    const noneRecommended = firmwareChoices([entry('2.0.0', { channel: 'nightly' })], context({ showDebug: true })).choices;
    expect(selectedChoice(noneRecommended, null)?.version).toBe('2.0.0');
  });
});

describe('how a choice reads', () => {
  it.each([
    [null, '1.4.0', null, 'install', 'Install 1.4.0'],
    ['1.4.0', '1.4.0', null, 'reinstall', 'Reinstall 1.4.0'],
    ['1.4.0', '1.4.0', 'b7e01d41', 'otherBuild', 'Install 1.4.0 (b7e01d41)'],
    ['1.3.2', '1.4.0', 'b7e01d40', 'update', 'Update to 1.4.0'],
    ['1.5.0', '1.4.0', null, 'downgrade', 'Install 1.4.0 (older)'],
  ] as const)('on %s, %s build %s is %s: "%s"', (installed, version, buildId, action, text) => {
    const firmware = installed ? pedal(installed, { buildId: 'b7e01d40' }) : null;
    expect(installAction({ version, buildId }, firmware)).toBe(action);
    expect(installButtonText(action, { version, buildId })).toBe(text);
  });

  it('labels choices by channel and marks', () => {
    const { choices } = firmwareChoices([entry('1.5.0', { channel: 'beta' }), entry('1.4.0')], context({ betaReleases: true, installed: pedal('1.4.0') }));
    expect(choices.map(choiceLabel)).toEqual(['1.5.0 (beta) — recommended', '1.4.0 — on the pedal']);
  });

  it.each([
    [184320, '180 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('writes %i bytes as %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });
});

describe('the status lines', () => {
  const catalogue = (entries: CatalogueEntry[], withdrawn: FirmwareCatalogue['withdrawn'] = []): FirmwareCatalogue => ({
    entries,
    withdrawn,
    apps: [],
    outOfDate: false,
    betaReleases: false,
  });
  const lines = (list: FirmwareCatalogue, installed: FirmwareInformation | null) =>
    statusLines(list, firmwareChoices(list.entries, context({ installed })).choices, installed);

  it.each([
    ['nothing without a pedal', catalogue([entry('1.4.0')]), null, { state: null, offer: null }],
    [
      'a newer recommended version',
      catalogue([entry('1.4.0'), entry('1.3.2')]),
      pedal('1.3.2'),
      { state: null, offer: { kind: 'available', text: ' Firmware 1.4.0 is available for your pedal.' } },
    ],
    [
      'the newest is installed',
      catalogue([entry('1.4.0')]),
      pedal('1.4.0'),
      { state: { kind: 'newest', text: ' Your pedal has the newest firmware. Nothing to do.' }, offer: null },
    ],
    [
      'a newer security release wins over the recommended one',
      catalogue([entry('1.4.1', { channel: 'staged', security: true }), entry('1.4.0')]),
      pedal('1.3.2'),
      { state: null, offer: { kind: 'security', text: ' Firmware 1.4.1 fixes a security problem. Update your pedal.' } },
    ],
    [
      'the installed firmware was withdrawn',
      catalogue([entry('1.4.0'), entry('1.3.2')], [{ version: '1.3.2', buildId: null, sha256: 'x', date: '', reason: 'It drops the brake.' }]),
      pedal('1.3.2', { buildId: 'c0ffee13' }),
      {
        state: { kind: 'withdrawn', text: 'Firmware 1.3.2 was withdrawn by VKT: It drops the brake. Install firmware 1.4.0 instead.' },
        offer: { kind: 'available', text: ' Firmware 1.4.0 is available for your pedal.' },
      },
    ],
    [
      'a withdrawal of another build does not count',
      catalogue([entry('1.4.0')], [{ version: '1.4.0', buildId: 'other', sha256: 'x', date: '', reason: 'Bad.' }]),
      pedal('1.4.0', { buildId: 'b7e01d40' }),
      { state: { kind: 'newest', text: ' Your pedal has the newest firmware. Nothing to do.' }, offer: null },
    ],
  ])('%s', (_, list, installed, expected) => {
    expect(lines(list, installed)).toEqual(expected);
  });
});

describe('the confirmation', () => {
  it.each([
    ['1.3.2', '1.4.0', 'Update the pedal to 1.4.0?', 'Update', []],
    ['1.4.0', '1.4.0', 'Install firmware 1.4.0?', 'Install', ['Your pedal already has this firmware.']],
    ['1.4.0', '1.3.2', 'Install firmware 1.3.2?', 'Install', ['This installs an older version (1.3.2) than your pedal has. What the newer firmware (1.4.0) added goes away.']],
    [
      '1.2.0',
      '1.0.5',
      'Install firmware 1.0.5?',
      'Install',
      ['This installs an older version (1.0.5)', "Firmware 1.0.5 doesn't confirm itself. The pedal (1.2.0) runs it once and goes back to its current firmware at the next restart."],
    ],
  ])('from %s to %s', (installed, version, title, confirm, warnings) => {
    const texts = confirmationTexts({ version, buildId: null }, pedal(installed));
    expect(texts.title).toBe(title);
    expect(texts.confirm).toBe(confirm);
    expect(texts.warnings).toHaveLength(warnings.length);
    warnings.forEach((warning, index) => expect(texts.warnings[index]).toContain(warning));
  });
});
