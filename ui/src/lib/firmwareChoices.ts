// Which firmware from the signed list this pedal may get, which one to recommend, and how each choice reads.
import type { CatalogueEntry, FirmwareCatalogue } from '../bridge';
import { hasFeature, MINIMUM_FIRMWARE, type FirmwareInformation } from './firmware';
import { compareVersions, isVersion } from './versions';

const KEY_LABELS: Record<string, string> = { dev: 'the development key', 'vkt-1': 'VKT key 1', 'vkt-2': 'VKT key 2' };

export function signingKeyLabel(key: string | null | undefined): string {
  return (key && KEY_LABELS[key]) ?? 'an unknown key';
}

// An entry without a key was signed for the development key.
export const entryKey = (entry: Pick<CatalogueEntry, 'signingKey'>): string => entry.signingKey || 'dev';

const RELEASE_CHANNELS = ['stable', 'staged'];

export interface Choice extends CatalogueEntry {
  installed: boolean;
  recommended: boolean;
}

export interface ChoiceList {
  choices: Choice[];
  // The newest entry this configurator is too old for, when it is newer than every choice.
  needsNewerApp: CatalogueEntry | null;
}

export interface ChoiceContext {
  appVersion: string;
  // The pedal's firmware; none while no pedal is connected.
  installed: FirmwareInformation | null;
  betaReleases: boolean;
  // "Advanced Debug" offers every channel of the list.
  showDebug: boolean;
}

const sameBuild = (a: string | null | undefined, b: string | null | undefined) => !a || !b || a === b;

function recommendedChannels(betaReleases: boolean): Set<string> {
  return new Set(betaReleases ? [...RELEASE_CHANNELS, 'beta'] : RELEASE_CHANNELS);
}

function allowedChannels(entries: CatalogueEntry[], { betaReleases, showDebug }: ChoiceContext): Set<string> {
  return showDebug ? new Set(entries.map((entry) => entry.channel)) : recommendedChannels(betaReleases);
}

// Newest first; among equal versions the release channels before the others.
function byVersionThenChannel(a: CatalogueEntry, b: CatalogueEntry): number {
  const rank = (entry: CatalogueEntry) => (RELEASE_CHANNELS.includes(entry.channel) ? 0 : 1);
  return compareVersions(b.version, a.version) || rank(a) - rank(b);
}

export function firmwareChoices(entries: CatalogueEntry[], context: ChoiceContext): ChoiceList {
  const pedalKey = context.installed?.signingKey ?? 'dev';
  const allowed = allowedChannels(entries, context);
  const seen = new Set<string>();
  const usable = entries
    .filter(
      (entry) =>
        entryKey(entry) === pedalKey &&
        isVersion(entry.version) &&
        isVersion(entry.minApp) &&
        allowed.has(entry.channel) &&
        compareVersions(entry.version, MINIMUM_FIRMWARE) >= 0,
    )
    .filter((entry) => {
      const repeat = seen.has(entry.sha256);
      seen.add(entry.sha256);
      return !repeat;
    })
    .sort(byVersionThenChannel);

  const fits = (entry: CatalogueEntry) => compareVersions(entry.minApp, context.appVersion) <= 0;
  const recommendable = recommendedChannels(context.betaReleases);
  let recommendedTaken = false;
  const choices = usable.filter(fits).map((entry): Choice => {
    const installed =
      context.installed !== null &&
      compareVersions(entry.version, context.installed.version) === 0 &&
      sameBuild(entry.buildId, context.installed.buildId);
    const recommended = !recommendedTaken && recommendable.has(entry.channel);
    recommendedTaken ||= recommended;
    return { ...entry, installed, recommended };
  });

  const newest = choices[0];
  const needsNewerApp =
    usable.find((entry) => !fits(entry) && (!newest || compareVersions(entry.version, newest.version) > 0)) ?? null;
  return { choices, needsNewerApp };
}

export const recommendedChoice = (choices: Choice[]): Choice | undefined => choices.find((choice) => choice.recommended);

// The selected choice stays selected while the list still has it; else the recommended one, else the first.
export function selectedChoice(choices: Choice[], selectedSha256: string | null): Choice | undefined {
  return choices.find((choice) => choice.sha256 === selectedSha256) ?? recommendedChoice(choices) ?? choices[0];
}

export type InstallAction = 'install' | 'reinstall' | 'otherBuild' | 'update' | 'downgrade';

export function installAction(
  target: Pick<CatalogueEntry, 'version' | 'buildId'>,
  installed: Pick<FirmwareInformation, 'version' | 'buildId'> | null,
): InstallAction {
  if (!installed) return 'install';
  const order = compareVersions(target.version, installed.version);
  if (order > 0) return 'update';
  if (order < 0) return 'downgrade';
  return sameBuild(target.buildId, installed.buildId) ? 'reinstall' : 'otherBuild';
}

export function installButtonText(action: InstallAction, target: Pick<CatalogueEntry, 'version' | 'buildId'>): string {
  switch (action) {
    case 'install':
      return `Install ${target.version}`;
    case 'reinstall':
      return `Reinstall ${target.version}`;
    case 'otherBuild':
      return `Install ${target.version} (${target.buildId ?? ''})`;
    case 'update':
      return `Update to ${target.version}`;
    case 'downgrade':
      return `Install ${target.version} (older)`;
  }
}

export function choiceLabel(choice: Choice): string {
  const channel = RELEASE_CHANNELS.includes(choice.channel) ? '' : ` (${choice.channel})`;
  return `${choice.version}${channel}${choice.recommended ? ' — recommended' : ''}${choice.installed ? ' — on the pedal' : ''}`;
}

export function sizeText(bytes: number): string {
  return bytes >= 1048576 ? `${(bytes / 1048576).toFixed(1)} MB` : `${Math.round(bytes / 1024)} KB`;
}

export function releaseLine(entry: Pick<CatalogueEntry, 'released' | 'size'>): string {
  return `Released ${entry.released || '–'} · ${sizeText(entry.size)}`;
}

// "v1.4.0 (b7e01d40)", or "v1.4.0" without a build id.
export function firmwareText(firmware: Pick<FirmwareInformation, 'version' | 'buildId'>): string {
  return `v${firmware.version}${firmware.buildId ? ` (${firmware.buildId})` : ''}`;
}

// The withdrawal of the firmware on the pedal, if the list has one.
export function withdrawalOf(
  catalogue: Pick<FirmwareCatalogue, 'withdrawn'>,
  installed: FirmwareInformation,
): { reason: string } | undefined {
  return catalogue.withdrawn.find(
    (entry) =>
      isVersion(entry.version) &&
      compareVersions(entry.version, installed.version) === 0 &&
      sameBuild(entry.buildId, installed.buildId),
  );
}

// The configurator's own withdrawal, when the list names this version as withdrawn.
export function appWithdrawal(catalogue: Pick<FirmwareCatalogue, 'apps'>, appVersion: string): string | null {
  const app = catalogue.apps.find((entry) => isVersion(entry.version) && compareVersions(entry.version, appVersion) === 0);
  return app?.withdrawn ? app.withdrawn.reason : null;
}

export interface StatusLines {
  // About the firmware on the pedal: withdrawn, or already the newest.
  state: { kind: 'withdrawn' | 'newest'; text: string } | null;
  // About what to install next.
  offer: { kind: 'security' | 'available'; text: string } | null;
}

export function statusLines(catalogue: FirmwareCatalogue, choices: Choice[], installed: FirmwareInformation | null): StatusLines {
  if (!installed) return { state: null, offer: null };
  const recommended = recommendedChoice(choices);
  const withdrawal = withdrawalOf(catalogue, installed);
  let state: StatusLines['state'] = null;
  if (withdrawal && recommended && !recommended.installed) {
    state = {
      kind: 'withdrawn',
      text: `Firmware ${installed.version} was withdrawn by VKT: ${withdrawal.reason} Install firmware ${recommended.version} instead.`,
    };
  } else if (recommended?.installed) {
    state = { kind: 'newest', text: ' Your pedal has the newest firmware. Nothing to do.' };
  }

  const newer = (choice: Choice) => compareVersions(choice.version, installed.version) > 0;
  const security = choices.find((choice) => choice.security && newer(choice));
  let offer: StatusLines['offer'] = null;
  if (security) {
    offer = { kind: 'security', text: ` Firmware ${security.version} fixes a security problem. Update your pedal.` };
  } else if (recommended && newer(recommended)) {
    offer = { kind: 'available', text: ` Firmware ${recommended.version} is available for your pedal.` };
  }
  return { state, offer };
}

export interface ConfirmationTexts {
  title: string;
  warnings: string[];
  confirm: 'Update' | 'Install';
}

// What the confirmation says beyond its fixed lines: the kind of install and what the pedal loses.
export function confirmationTexts(
  target: Pick<CatalogueEntry, 'version' | 'buildId'>,
  installed: FirmwareInformation | null,
): ConfirmationTexts {
  const action = installAction(target, installed);
  const warnings: string[] = [];
  if (action === 'reinstall') {
    warnings.push(
      'Your pedal already has this firmware. Reinstalling is only useful when support asks for it or the pedal behaves oddly.',
    );
  }
  if (action === 'downgrade' && installed) {
    warnings.push(
      `This installs an older version (${target.version}) than your pedal has. What the newer firmware (${installed.version}) added goes away.`,
    );
  }
  if (installed && hasFeature(installed, 'testSwapUpdates') && !hasFeature(target, 'testSwapUpdates')) {
    warnings.push(
      `Firmware ${target.version} doesn't confirm itself. The pedal (${installed.version}) runs it once and goes back to its current firmware at the next restart.`,
    );
  }
  return {
    title: action === 'update' ? `Update the pedal to ${target.version}?` : `Install firmware ${target.version}?`,
    warnings,
    confirm: action === 'update' ? 'Update' : 'Install',
  };
}
