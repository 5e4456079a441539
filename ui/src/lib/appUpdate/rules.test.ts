import { describe, expect, it } from 'vitest';

import type { UpdateStatus, UpdateView } from '../../bridge';
import { updateOffer, updateView } from '../../test/updateView';
import {
  compatibilityActionsApply,
  dialogAction,
  manualEnding,
  offerFromVersionFile,
  progressText,
  releaseNotes,
  shouldOpenByItself,
  shownOffer,
  statusText,
  type ShownOffer,
} from './rules';

const offer = updateOffer({ firmware: '1.4.0' });
const view = updateView;

const fromFile: ShownOffer = { version: '1.3.0', notes: '', notesByVersion: [], firmware: null, security: false, source: 'file' };

describe('the update state texts', () => {
  it.each<[UpdateStatus, string | null]>([
    [{ state: 'idle' }, null],
    [{ state: 'checking' }, 'Checking for updates…'],
    [{ state: 'upToDate' }, 'Up to date'],
    [{ state: 'checkFailed', why: 'no server' }, "Couldn't check for updates: no server"],
    [{ state: 'available', offer }, 'v1.3.0 available'],
    [{ state: 'downloading', offer, done: 1_500_000, total: 3_000_000 }, 'Downloading v1.3.0: 50 % (1.5 of 3.0 MB)'],
    [{ state: 'downloading', offer, done: 262_144, total: null }, 'Downloading v1.3.0: 0.3 MB'],
    [{ state: 'ready', offer }, 'v1.3.0 is ready'],
    [{ state: 'refused', version: '1.3.0' }, "The update to v1.3.0 was refused: its signature isn't VKT's"],
    [{ state: 'failed', offer, why: 'broke off' }, 'The download of v1.3.0 failed: broke off'],
    [{ state: 'manual', offer, why: 'pkexec failed', command: null }, 'v1.3.0 needs installing from the downloads page'],
  ])('%j reads %j', (status, text) => {
    expect(statusText(status)).toBe(text);
  });

  it.each([
    [1_500_000, 3_000_000, '50 % (1.5 of 3.0 MB)'],
    [2_999_999, 3_000_000, '99 % (3.0 of 3.0 MB)'],
    [3_100_000, 3_000_000, '100 % (3.1 of 3.0 MB)'],
    [0, 0, '0.0 MB'],
  ])('progress %i of %i is %s', (done, total, text) => {
    expect(progressText(done, total)).toBe(text);
  });
});

describe('the offer shown and when the dialog opens by itself', () => {
  it('takes the view offer, and the version file only when the view cannot tell', () => {
    expect(shownOffer(view({ state: 'available', offer }), fromFile)?.source).toBe('view');
    expect(shownOffer(view({ state: 'upToDate' }), fromFile)).toBeNull();
    expect(shownOffer(view({ state: 'checkFailed', why: 'x' }), fromFile)).toBe(fromFile);
    expect(shownOffer(view({ state: 'upToDate' }, { available: false }), fromFile)).toBe(fromFile);
    expect(shownOffer(null, fromFile)).toBe(fromFile);
  });

  it.each<[string, UpdateView | null, ShownOffer | null, string | null, boolean]>([
    ['ready', view({ state: 'ready', offer }), null, null, true],
    ['manual', view({ state: 'manual', offer, why: 'x', command: null }), null, null, true],
    ['available with automatic download', view({ state: 'available', offer }), null, null, false],
    ['available without automatic download', view({ state: 'available', offer }, { autoDownload: false }), null, null, true],
    ['available in a debug build', view({ state: 'available', offer }, { debug: true }), null, null, true],
    ['downloading', view({ state: 'downloading', offer, done: 0, total: null }), null, null, false],
    ['dismissed in this run', view({ state: 'ready', offer }), null, '1.3.0', false],
    ['skipped', view({ state: 'ready', offer }, { skipped: '1.3.0' }), null, null, false],
    ['skipped but a security release', view({ state: 'ready', offer: { ...offer, security: true } }, { skipped: '1.3.0' }), null, null, true],
    ['from the version file', null, fromFile, null, true],
  ])('%s: %s', (_, updateView, fallback, dismissed, opens) => {
    expect(shouldOpenByItself(updateView, shownOffer(updateView, fallback), dismissed)).toBe(opens);
  });
});

describe('what the dialog offers', () => {
  it.each<[UpdateView | null, ShownOffer | null, string]>([
    [null, fromFile, 'downloadsPage'],
    [view({ state: 'checkFailed', why: 'x' }), fromFile, 'downloadsPage'],
    [view({ state: 'ready', offer }), null, 'restart'],
    [view({ state: 'downloading', offer, done: 0, total: 1 }), null, 'downloading'],
    [view({ state: 'available', offer }), null, 'download'],
    [view({ state: 'failed', offer, why: 'x' }), null, 'download'],
    [view({ state: 'manual', offer, why: 'x', command: null }), null, 'manual'],
    [view({ state: 'refused', version: '1.3.0' }), null, 'downloadsPage'],
  ])('%j gives %s', (updateView, fallback, action) => {
    expect(dialogAction(updateView, shownOffer(updateView, fallback))).toBe(action);
  });

  it.each<[UpdateView['kind'], string | null, string]>([
    ['deb', 'sudo apt install ./x.deb', ', then install it in a terminal:'],
    ['appImage', null, ' and replace your AppImage with the new one.'],
    ['rpm', null, '.'],
  ])('ends a manual install of a %s package with %j', (kind, command, ending) => {
    expect(manualEnding(view({ state: 'idle' }, { kind }), command)).toBe(ending);
  });

  it('shows notes per version only when there are several', () => {
    const two = [
      { version: '1.3.0', notes: 'New' },
      { version: '1.2.4', notes: 'Older' },
    ];
    expect(releaseNotes({ notes: 'Top', notesByVersion: two })).toEqual(two);
    expect(releaseNotes({ notes: 'Top', notesByVersion: [two[1]!] })).toBe('Older');
    expect(releaseNotes({ notes: 'Top', notesByVersion: [] })).toBe('Top');
  });
});

describe('the compatibility view and the version file', () => {
  const shown = shownOffer(view({ state: 'available', offer }), null);
  it.each([
    ['1.3', true],
    ['1.3.0', true],
    ['1.2', true],
    ['1.4', false],
  ])('an offer of 1.3.0 serves a pedal that needs %s: %s', (required, applies) => {
    expect(compatibilityActionsApply(view({ state: 'available', offer }), shown, required)).toBe(applies);
  });

  it('offers nothing in a debug build or without an offer', () => {
    expect(compatibilityActionsApply(view({ state: 'available', offer }, { debug: true }), shown, '1.3')).toBe(false);
    expect(compatibilityActionsApply(view({ state: 'upToDate' }), null, '1.3')).toBe(false);
  });

  it.each<[unknown, string | null]>([
    [{ latest_version: 'v1.3.0', release_notes: 'Notes', firmware_version: '1.4.0' }, '1.3.0'],
    [{ latest_version: '1.2.3' }, null],
    [{ latest_version: '1.2.4-beta' }, '1.2.4-beta'],
    [{ latest_version: 7 }, null],
    ['not an object', null],
  ])('reads %j as an offer of %s', (document, version) => {
    const found = offerFromVersionFile(document, '1.2.3');
    expect(found?.version ?? null).toBe(version);
    if (found) expect(found).toMatchObject({ source: 'file', security: false, notesByVersion: [] });
  });
});
