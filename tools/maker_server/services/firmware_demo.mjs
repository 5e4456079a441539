// Demo data of the firmware service: a few firmware images made with tools/make-firmware-image, the signed
// firmware list that offers them (signed with the development key by tools/sign-catalogue) and a rollout
// file, so that the configurator shows a realistic firmware page against the local server. Each release
// comes signed for two bootloader keys, as the maker publishes it for pedals of both: "vkt-1" (the pedals in
// the field and the simulated pedal) and "dev" (development boards, and pedals whose firmware is too old to
// name its key).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TOOLS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The images of the demo, oldest first, about as large as the pedal's real firmware, so that writing one
// takes as long as it does. "staged" is rolled out to every computer by the demo rollout file.
export const DEMO_FIRMWARE = [
  { version: '1.3.2', build: 312, buildId: 'c0ffee13', channel: 'stable', released: '2026-08-04', bodySize: 171008,
    notes: 'Smoother brake filtering and a faster start-up.' },
  { version: '1.4.0', build: 400, buildId: 'b7e01d40', channel: 'stable', released: '2026-11-02', bodySize: 179200,
    notes: 'Ten profiles, brake linearization and a quieter throttle at rest.' },
  { version: '1.4.1', build: 411, buildId: 'b7e01d41', channel: 'staged', released: '2026-12-01', bodySize: 180224,
    notes: 'Staged release: finer clutch bite-point detection.' },
  { version: '1.5.0', build: 500, buildId: 'beta0150', channel: 'beta', released: '2026-12-10', bodySize: 188416,
    notes: 'Beta: new response-curve engine with twelve points.' },
];

export const DEMO_KEYS = ['vkt-1', 'dev'];

function makeImage({ version, build, buildId, bodySize }, key) {
  return execFileSync(process.execPath, [
    path.join(TOOLS, 'make-firmware-image.mjs'), '--version', version, '--build', String(build),
    '--build-id', buildId, '--key', key, '--body-size', String(bodySize),
  ], { maxBuffer: 1 << 20 });
}

// Writes DATA/firmware/<images>, DATA/firmware/catalogue.json and DATA/rollout.json. `baseUrl` is the
// server's own base address (the list names the images by full address); `apps` are configurator releases
// other services want the signed list to carry.
export function seedFirmwareDemo(dataDir, { baseUrl, apps = [] }) {
  const folder = path.join(dataDir, 'firmware');
  mkdirSync(folder, { recursive: true });
  const entries = DEMO_FIRMWARE.flatMap((release) => DEMO_KEYS.map((key) => {
    const image = makeImage(release, key);
    const name = `vkt-pedal-${release.version}-${key}.bin`;
    writeFileSync(path.join(folder, name), image);
    return {
      version: release.version,
      channel: release.channel,
      url: `${baseUrl}/firmware/${name}`,
      size: image.length,
      sha256: createHash('sha256').update(image).digest('hex'),
      minApp: '1.0',
      signingKey: key,
      notes: release.notes,
      released: release.released,
      buildId: release.buildId,
      security: false,
    };
  }));
  const payload = {
    schema: 1,
    issued: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    firmware: entries,
    withdrawn: [],
    apps,
  };
  const payloadPath = path.join(folder, 'catalogue-payload.json');
  writeFileSync(payloadPath, JSON.stringify(payload, null, 2));
  const envelope = execFileSync(process.execPath, [path.join(TOOLS, 'sign-catalogue.mjs'), payloadPath]);
  writeFileSync(path.join(folder, 'catalogue.json'), envelope);

  const staged = entries.filter((entry) => entry.channel === 'staged');
  const rollout = {
    releases: staged.map((entry) => ({
      kind: 'firmware', version: entry.version, share: 100, paused: false, sha256: entry.sha256,
    })),
  };
  writeFileSync(path.join(dataDir, 'rollout.json'), JSON.stringify(rollout, null, 2));
  return entries;
}
