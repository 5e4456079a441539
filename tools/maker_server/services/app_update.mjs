// The application update service: the configurator's three release channel files and the signed packages
// they name.
//   DATA/app/latest.json          ->  GET /app/latest.json          (stable)
//   DATA/app/staged/latest.json   ->  GET /app/staged/latest.json   (staged)
//   DATA/app/beta/latest.json     ->  GET /app/beta/latest.json     (beta)
//   DATA/app/packages/<name>      ->  GET /app/packages/<name>      (packages; the channel files hold their addresses)
// Packages are signed with the minisign program; the demo data uses the development key tools/keys/updater-dev.key.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { sendDataFile } from '../respond.mjs';

export const name = 'app_update';

export const DEVELOPMENT_KEY = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../keys/updater-dev.key');

const CHANNEL_FILES = {
  stable: ['app', 'latest.json'],
  staged: ['app', 'staged', 'latest.json'],
  beta: ['app', 'beta', 'latest.json'],
};

export function register(router, { dataDir }) {
  router.get('/app/latest.json', (request, response) => sendDataFile(request, response, dataDir, CHANNEL_FILES.stable));
  router.get('/app/staged/latest.json', (request, response) =>
    sendDataFile(request, response, dataDir, CHANNEL_FILES.staged));
  router.get('/app/beta/latest.json', (request, response) => sendDataFile(request, response, dataDir, CHANNEL_FILES.beta));
  router.get('/app/packages/*', (request, response, params) =>
    sendDataFile(request, response, dataDir, ['app', 'packages', ...params.rest]));
}

// The minisign signature of `bytes` as an update file carries it (base64 of the whole signature file). The
// trusted comment names the version, which the configurator holds against the version offered.
export function signPackage(bytes, { fileName, version, key = DEVELOPMENT_KEY, legacy = false }) {
  const folder = mkdtempSync(path.join(tmpdir(), 'maker-sign-'));
  try {
    const file = path.join(folder, fileName);
    writeFileSync(file, bytes);
    const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${fileName}\tversion:${version}`;
    execFileSync('minisign', ['-S', ...(legacy ? ['-l'] : []), '-s', key, '-m', file, '-x', `${file}.minisig`,
      '-t', comment], { stdio: ['ignore', 'ignore', 'pipe'] });
    return readFileSync(`${file}.minisig`).toString('base64');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Writes a channel's update file offering `version` and its packages. Each package is
// { platform, fileName, bytes, signature? } (signed with the development key unless a signature is given;
// `served` replaces the bytes the server sends, for a package altered after signing).
export function writeRelease(dataDir, { baseUrl, channel = 'stable', version, notes = '', history, firmware = null,
  packages }) {
  const platforms = {};
  mkdirSync(path.join(dataDir, 'app', 'packages'), { recursive: true });
  for (const entry of packages) {
    const signature = entry.signature ?? signPackage(entry.bytes, { fileName: entry.fileName, version });
    writeFileSync(path.join(dataDir, 'app', 'packages', entry.fileName), entry.served ?? entry.bytes);
    platforms[entry.platform] = { signature, url: `${baseUrl}/app/packages/${entry.fileName}` };
  }
  const file = path.join(dataDir, ...CHANNEL_FILES[channel]);
  mkdirSync(path.dirname(file), { recursive: true });
  const document = { version, notes, pub_date: new Date().toISOString(), platforms, firmware };
  if (history) document.history = history;
  writeFileSync(file, `${JSON.stringify(document, null, 2)}\n`);
}

// A stand-in AppImage: a small program that says which version it is.
export function demoAppImage(version) {
  return Buffer.from(`#!/bin/sh\necho "VKT Pedals Configurator ${version} (demo package)"\n`);
}

// The demo offers 1.3.0 on the stable channel as an AppImage signed with the development key; run the
// configurator with APPIMAGE set to see it offered and downloaded.
export function seedDemo(dataDir, { baseUrl }) {
  const version = '1.3.0';
  writeRelease(dataDir, {
    baseUrl,
    version,
    notes: 'Demo release: a newer configurator from the local maker server.',
    history: [
      { version: '1.3.0', notes: 'Demo release: a newer configurator from the local maker server.' },
      { version: '1.2.4', notes: 'Smoother live view.' },
    ],
    firmware: '1.4.0',
    packages: [{
      platform: 'linux-x86_64-appimage',
      fileName: `VKT_Pedals_Configurator-${version}-x86_64.AppImage`,
      bytes: demoAppImage(version),
    }],
  });
}
