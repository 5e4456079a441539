// The packages as an owner gets them (run by scripts/package --check, as root): both hold exactly the
// expected files and record their own package kind; the .deb installs with apt, its menu entry's command
// starts the program, which finds its flashing program and answers headless, the access rule is in place
// with the program's own text, and removing the package takes it all away again.
//
// VKT_DEB, VKT_RPM: the package files; VKT_PACKAGE_FILES: the expected file list.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

const deb = process.env.VKT_DEB;
const rpm = process.env.VKT_RPM;
const expectedFiles = fs.readFileSync(process.env.VKT_PACKAGE_FILES, 'utf8').split('\n')
  .filter((line) => line.startsWith('/')).sort();
const version = /_(\d+\.\d+\.\d+)_/.exec(path.basename(deb))[1];
const PACKAGE = 'vkt-configurator';
const DESKTOP_ENTRY = '/usr/share/applications/com.vektorik.configurator.desktop';
const PACKAGED_RULE = '/usr/lib/udev/rules.d/70-vkt-pedals.rules';
const ADMIN_RULE = '/etc/udev/rules.d/70-vkt-pedals.rules';

const temporaries = [];
function temporaryFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-package-'));
  temporaries.push(folder);
  return folder;
}

function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: 'utf8', timeout: 300000, ...options });
  assert.equal(result.status, 0, `${program} ${args.join(' ')} failed:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

// Files and links only: an entry that another entry lies below is a folder.
function withoutFolders(entries) {
  const paths = entries.map((entry) => entry.replace(/^\.\//, '/').replace(/\/$/, '')).filter((p) => p.length > 1);
  const set = new Set(paths);
  return [...set].filter((p) => !paths.some((other) => other.startsWith(`${p}/`))).sort();
}

// Runs an installed or unpacked program headless, offline and with its own per-user folders, with these
// requests; returns the answers by id.
function headless(program, requests) {
  const home = temporaryFolder();
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
    VKT_SERVER_URL: 'https://127.0.0.1:9/configurator/v1',
  };
  const input = requests.map((request, index) => JSON.stringify({ id: index + 1, ...request })).join('\n') + '\n';
  const output = run(program, ['--headless', '--simulated-pedal'], { input, env, timeout: 60000 });
  const answers = output.split('\n').filter(Boolean).map((line) => JSON.parse(line)).filter((line) => 'id' in line);
  return Object.fromEntries(answers.map((answer) => [answer.id, answer]));
}

function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.toString('ascii', 1, 4), 'PNG', `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const installed = () => spawnSync('dpkg-query', ['-W', '-f=${Status}', PACKAGE], { encoding: 'utf8' })
  .stdout.includes('ok installed');

before(() => {
  assert.ok(!installed(), `${PACKAGE} is installed already; remove it before checking the packages`);
});

after(() => {
  if (installed()) spawnSync('apt-get', ['remove', '--purge', '-y', PACKAGE], { stdio: 'inherit' });
  for (const folder of temporaries) fs.rmSync(folder, { recursive: true, force: true });
});

test('the .deb and the .rpm hold exactly the expected files', () => {
  const debEntries = run('dpkg-deb', ['-c', deb]).split('\n').filter(Boolean)
    .map((line) => line.split(/\s+/)[5]);
  assert.deepEqual(withoutFolders(debEntries), expectedFiles, 'the .deb');
  const rpmEntries = run('rpm', ['-qlp', rpm]).split('\n').filter(Boolean);
  assert.deepEqual(withoutFolders(rpmEntries), expectedFiles, 'the .rpm');
});

test('the .rpm records the package kind rpm, and its scriptlets reload udev', () => {
  const unpacked = temporaryFolder();
  execFileSync('sh', ['-c', `rpm2cpio "${rpm}" | cpio -idm --quiet`], { cwd: unpacked });
  const answers = headless(path.join(unpacked, 'usr/lib/vkt-configurator/vkt-configurator'),
    [{ cmd: 'app_update_state' }]);
  assert.equal(answers[1].ok.kind, 'rpm');
  const scripts = run('rpm', ['-qp', '--scripts', rpm]);
  assert.match(scripts, /postinstall scriptlet[\s\S]*udevadm control --reload-rules/);
  assert.match(scripts, /postuninstall scriptlet[\s\S]*udevadm control --reload-rules/);
  assert.match(run('rpm', ['-qp', '--recommends', rpm]), /^polkit$/m);
});

test('the .deb depends on the libraries it links and recommends pkexec', () => {
  const depends = run('dpkg-deb', ['-f', deb, 'Depends']);
  for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libhidapi-hidraw0', 'libcurl4', 'libssl3']) {
    assert.match(depends, new RegExp(`(^|, )${library.replace(/[.+]/g, '\\$&')}( |,|$)`), library);
  }
  assert.equal(run('dpkg-deb', ['-f', deb, 'Recommends']).trim(), 'pkexec');
});

test('the .deb installs with apt', () => {
  run('apt-get', ['install', '-y', '--no-install-recommends', deb], {
    env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
  });
  assert.ok(installed());
});

test('the menu entry\'s command starts the installed program, which shows its version', () => {
  const entry = fs.readFileSync(DESKTOP_ENTRY, 'utf8');
  const command = /^Exec=(\S+)/m.exec(entry)[1];
  const program = run('sh', ['-c', `command -v ${command}`]).trim();
  assert.equal(program, '/usr/bin/vkt-configurator');
  assert.equal(run(program, ['--version']), `VKT Pedals Configurator ${version}\n`);
});

test('the window\'s icon name is installed as SVG and as PNGs of their stated sizes', () => {
  const icon = /^Icon=(.+)$/m.exec(fs.readFileSync(DESKTOP_ENTRY, 'utf8'))[1];
  assert.equal(icon, 'com.vektorik.configurator');
  assert.match(fs.readFileSync(`/usr/share/icons/hicolor/scalable/apps/${icon}.svg`, 'utf8'), /<svg/);
  for (const size of [16, 48, 256]) {
    assert.deepEqual(pngSize(`/usr/share/icons/hicolor/${size}x${size}/apps/${icon}.png`), [size, size]);
  }
});

test('the installed program answers headless, records the package kind deb and finds its flashing program', () => {
  const answers = headless('/usr/bin/vkt-configurator', [{ cmd: 'scan_for_devices' }, { cmd: 'app_update_state' }]);
  assert.equal(answers[1].ok[0].product, 'VKT Pedals (Simulated)');
  assert.equal(answers[2].ok.kind, 'deb');
  const folder = path.dirname(fs.realpathSync('/usr/bin/vkt-configurator'));
  assert.match(run(path.join(folder, 'binaries/vkt-dfu-util'), ['--version']), /^dfu-util 0\.11/);
  assert.match(fs.readFileSync(path.join(folder, 'licenses/THIRD-PARTY-NOTICES.txt'), 'utf8'), /\n {2}react \d/);
});

test('the package installs the access rule with the program\'s own text, which the program finds current', () => {
  const answers = headless('/usr/bin/vkt-configurator', [{ cmd: 'usb_access_status' }]);
  const status = answers[1].ok;
  assert.equal(fs.readFileSync(PACKAGED_RULE, 'utf8'), status.rule);
  // A rule the administrator installed earlier from the program takes precedence over the package's.
  if (!fs.existsSync(ADMIN_RULE)) assert.equal(status.ruleState, 'current');
});

test('removing the package takes its files away', () => {
  run('apt-get', ['remove', '--purge', '-y', PACKAGE], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  assert.ok(!installed());
  assert.deepEqual(expectedFiles.filter((file) => fs.existsSync(file)), []);
  assert.ok(!fs.existsSync('/usr/lib/vkt-configurator'));
});
