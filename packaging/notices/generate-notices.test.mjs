// The notices generator against a small made-up interface and Debian documentation tree.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { generateNotices, upstreamVersion } from './generate-notices.mjs';

function write(root, file, text) {
  fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
  fs.writeFileSync(path.join(root, file), text);
}

const roots = [];
after(() => roots.forEach((root) => fs.rmSync(root, { recursive: true, force: true })));

function fixture({ skipInstalled = [] } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-notices-'));
  roots.push(root);
  const packages = {
    '': { name: 'ui', version: '1.0.0' },
    'node_modules/react': { version: '18.3.1', license: 'MIT' },
    'node_modules/@scope/widget': { version: '2.0.0', license: 'ISC' },
    // A second copy at another version, nested below the package that needs it.
    'node_modules/@scope/widget/node_modules/tiny': { version: '0.1.0', license: 'MIT' },
    'node_modules/unlicensed-file': { version: '3.0.0', license: 'BSD-3-Clause' },
    'node_modules/vite': { version: '5.0.0', license: 'MIT', dev: true },
    'node_modules/fsevents': { version: '2.3.3', license: 'MIT', devOptional: true },
  };
  write(root, 'ui/package-lock.json', JSON.stringify({ lockfileVersion: 3, packages }));
  const installed = {
    'node_modules/react': { LICENSE: 'MIT License\nCopyright (c) Meta Platforms' },
    'node_modules/@scope/widget': { 'LICENCE.md': 'ISC text of widget', 'NOTICE': 'widget notice' },
    'node_modules/@scope/widget/node_modules/tiny': { 'license': 'MIT text of tiny' },
    'node_modules/unlicensed-file': { 'README.md': 'no licence here' },
  };
  for (const [key, files] of Object.entries(installed)) {
    if (skipInstalled.includes(key)) continue;
    for (const [file, text] of Object.entries(files)) write(root, `ui/${key}/${file}`, text);
  }
  write(root, 'doc/libfoo1/copyright', 'Copyright Foo authors\nSee /usr/share/common-licenses/LGPL-2.1 and /usr/share/common-licenses/GPL-2.');
  write(root, 'common/LGPL-2.1', 'LGPL 2.1 full text');
  write(root, 'common/GPL-2', 'GPL 2 full text');
  write(root, 'common/Apache-2.0', 'not referenced');
  return root;
}

function generate(root, { libraries, versions = { libfoo1: '2:1.4.2-3+deb12u1' } } = {}) {
  return generateNotices({
    uiDir: path.join(root, 'ui'),
    libraries: libraries ?? [{ name: 'Foo', package: 'libfoo1', licence: 'LGPL-2.1-or-later', usedFor: 'foo' }],
    productVersion: '9.9.9',
    docRoot: path.join(root, 'doc'),
    commonLicenses: path.join(root, 'common'),
    query: (name) => {
      if (!(name in versions)) throw new Error(`the Debian package ${name} is not installed`);
      return versions[name];
    },
  });
}

test('names every runtime npm package, nested copies included, with its licence files, and no development package', () => {
  const text = generate(fixture());
  for (const line of ['\n  react 18.3.1: MIT\n', '\n  @scope/widget 2.0.0: ISC\n', '\n  tiny 0.1.0: MIT\n',
    '\n  unlicensed-file 3.0.0: BSD-3-Clause\n']) {
    assert.ok(text.includes(line), `summary line ${JSON.stringify(line)}`);
  }
  for (const body of ['Copyright (c) Meta Platforms', 'ISC text of widget', 'widget notice', 'MIT text of tiny']) {
    assert.ok(text.includes(body), body);
  }
  assert.ok(text.includes('The package ships no licence file; its package.json names the licence BSD-3-Clause.'));
  assert.ok(!text.includes('no licence here'), 'a README is no licence file');
  assert.ok(!/\bvite\b|fsevents/.test(text), 'development packages are not shipped');
});

test('gives each Debian library its version and copyright file, then the common licences those name', () => {
  const text = generate(fixture());
  assert.ok(text.includes('\n  Foo 1.4.2: LGPL-2.1-or-later\n'));
  assert.ok(text.includes('Debian package: libfoo1 2:1.4.2-3+deb12u1'));
  assert.ok(text.includes('Copyright Foo authors'));
  const fullTexts = text.slice(text.indexOf('3. Full texts'));
  assert.ok(fullTexts.includes('LGPL 2.1 full text') && fullTexts.includes('GPL 2 full text'));
  assert.ok(!text.includes('not referenced'));
});

test('fails rather than leave a component out', () => {
  const root = fixture({ skipInstalled: ['node_modules/@scope/widget/node_modules/tiny'] });
  assert.throws(() => generate(root), /tiny is missing: run npm ci/);
  assert.throws(() => generate(fixture(), { versions: {} }), /libfoo1 is not installed/);
  const noCopyright = [{ name: 'Bar', package: 'libbar2', licence: 'MIT', usedFor: 'bar' }];
  assert.throws(() => generate(fixture(), { libraries: noCopyright, versions: { libbar2: '1.0-1' } }),
    /libbar2\/copyright is missing/);
});

test('upstream versions drop the epoch, the Debian revision and repacking marks', () => {
  const cases = [
    ['2:1.0.26-1', '1.0.26'],
    ['9.1.0+ds1-2', '9.1.0'],
    ['1:1.10.0+ds-0.4', '1.10.0'],
    ['2.50.6-1~deb12u2', '2.50.6'],
    ['3.11.2-2', '3.11.2'],
    ['0.11-1', '0.11'],
    ['252.39-1~deb12u2', '252.39'],
  ];
  for (const [debian, upstream] of cases) assert.equal(upstreamVersion(debian), upstream, debian);
});
