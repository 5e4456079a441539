#!/usr/bin/env node
// Writes the third-party notices file that ships with the program: every npm package built into the
// interface (the lock file's packages that are not development-only, with the licence files each ships)
// and every C++ library in libraries.json (the version and copyright file of its Debian package), followed
// by the full texts of the common licences those copyright files refer to.
//
//   node generate-notices.mjs --ui-dir ui --libraries libraries.json --version 1.2.3 --output FILE
//
// A runtime package that is not installed, or a library whose Debian package is missing, fails the run: the
// notices must never quietly leave one out.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const RULE = '='.repeat(78);
const LINE = '-'.repeat(78);
const LICENCE_FILE = /^(licen[cs]e|copying|notice)([.-].*)?$/i;

// The packages of a lock file (lockfileVersion 2 or 3) that end up in the built interface.
export function runtimePackages(lock) {
  const packages = [];
  for (const [key, entry] of Object.entries(lock.packages ?? {})) {
    if (key === '' || entry.dev || entry.devOptional || entry.link) continue;
    const name = entry.name ?? key.slice(key.lastIndexOf('node_modules/') + 'node_modules/'.length);
    packages.push({ key, name, version: entry.version, licence: entry.license ?? 'see its licence file' });
  }
  return packages.sort((a, b) => a.name.localeCompare(b.name) || a.key.localeCompare(b.key));
}

function licenceTexts(folder) {
  if (!fs.existsSync(folder)) throw new Error(`${folder} is missing: run npm ci in the interface first`);
  return fs
    .readdirSync(folder)
    .filter((file) => LICENCE_FILE.test(file) && fs.statSync(path.join(folder, file)).isFile())
    .sort()
    .map((file) => fs.readFileSync(path.join(folder, file), 'utf8').trim());
}

// Debian's version and copyright file of an installed package; injectable so that tests need no dpkg.
export function debianPackage(name, { docRoot = '/usr/share/doc', query = dpkgVersion } = {}) {
  const version = query(name);
  const copyright = path.join(docRoot, name, 'copyright');
  if (!fs.existsSync(copyright)) throw new Error(`${copyright} is missing: is the package ${name} installed?`);
  return { version, copyright: fs.readFileSync(copyright, 'utf8').trim() };
}

function dpkgVersion(name) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', name], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error(`the Debian package ${name} is not installed`);
  }
}

// Upstream version without Debian's epoch and revision: 2:1.0.26-1 gives 1.0.26, 9.1.0+ds1-2 gives 9.1.0.
export function upstreamVersion(debianVersion) {
  return debianVersion.replace(/^\d+:/, '').replace(/-[^-]*$/, '').replace(/[+~](ds|dfsg|deb).*$/, '');
}

// The common licences a Debian copyright file points to instead of quoting them.
export function commonLicencesNamed(text) {
  const names = new Set();
  for (const match of text.matchAll(/\/usr\/share\/common-licenses\/([A-Za-z0-9.+-]*[A-Za-z0-9+])/g)) names.add(match[1]);
  return [...names];
}

function heading(title) {
  return [RULE, title, RULE, ''];
}

function entry(title, fields, body) {
  return [LINE, title, ...fields, LINE, '', body, ''];
}

export function generateNotices({ uiDir, libraries, productVersion, docRoot, commonLicenses, query }) {
  const lock = JSON.parse(fs.readFileSync(path.join(uiDir, 'package-lock.json'), 'utf8'));
  const npm = runtimePackages(lock).map((pkg) => ({ ...pkg, texts: licenceTexts(path.join(uiDir, pkg.key)) }));
  const cpp = libraries.map((library) => ({ ...library, ...debianPackage(library.package, { docRoot, query }) }));
  const referenced = new Set(cpp.flatMap((library) => commonLicencesNamed(library.copyright)));

  const out = [
    'THIRD-PARTY NOTICES',
    `VKT Pedals Configurator ${productVersion} (Vektorik)`,
    '',
    'The configurator contains, links to or ships with the open-source software listed',
    'below. Each is used under its own licence; this file gives each one\'s copyright',
    'notices and licence. The configurator\'s own code is not covered by these licences.',
    '',
    ...heading('1. Summary'),
    'Program and flashing program (Debian packages)',
    ...cpp.map((l) => `  ${l.name} ${upstreamVersion(l.version)}: ${l.licence}`),
    '',
    'User interface (npm packages built into the program)',
    ...npm.map((p) => `  ${p.name} ${p.version}: ${p.licence}`),
    '',
    ...heading('2. Notices, component by component'),
  ];
  for (const l of cpp) {
    out.push(...entry(`${l.name} ${upstreamVersion(l.version)}`,
      [`Licence: ${l.licence}`, `Used for: ${l.usedFor}`, `Debian package: ${l.package} ${l.version}`],
      l.copyright));
  }
  for (const p of npm) {
    const body = p.texts.length ? p.texts.join('\n\n') : `The package ships no licence file; its package.json names the licence ${p.licence}.`;
    out.push(...entry(`${p.name} ${p.version}`, [`Licence: ${p.licence}`, 'Used for: the interface (npm package)'], body));
  }
  if (referenced.size) {
    out.push(...heading('3. Full texts of the licences named above'));
    for (const name of [...referenced].sort()) {
      const file = path.join(commonLicenses, name);
      if (!fs.existsSync(file)) throw new Error(`${file} is missing (named by a copyright file)`);
      out.push(...entry(name, [`From ${file}`], fs.readFileSync(file, 'utf8').trim()));
    }
  }
  return out.join('\n') + '\n';
}

function option(args, name) {
  const index = args.indexOf(name);
  if (index < 0 || index + 1 >= args.length) throw new Error(`${name} is missing`);
  return args[index + 1];
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    const args = process.argv.slice(2);
    const libraries = JSON.parse(fs.readFileSync(option(args, '--libraries'), 'utf8')).libraries;
    const text = generateNotices({
      uiDir: option(args, '--ui-dir'),
      libraries,
      productVersion: option(args, '--version'),
      docRoot: '/usr/share/doc',
      commonLicenses: '/usr/share/common-licenses',
    });
    const output = option(args, '--output');
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(`${output}.tmp`, text);
    fs.renameSync(`${output}.tmp`, output);
  } catch (error) {
    console.error(`generate-notices: ${error.message}`);
    process.exit(1);
  }
}
