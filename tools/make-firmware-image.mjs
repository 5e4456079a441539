// Writes a pedal firmware image in the MCUboot format to standard output, for tests and local demos: header,
// a filler body holding the firmware information record, a correct image hash, and the key hash and Ed25519
// signature of one of the development bootloader keys in tools/keys. The same options give the same bytes.
import { createHash, createPrivateKey, createPublicKey, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const USAGE = `Usage: make-firmware-image --version V --build N [options] > image.bin

Writes a pedal firmware image (MCUboot format) to standard output.

  --version V        image version MAJOR.MINOR.REVISION (0-255, 0-255, 0-65535)
  --build N          build number (0-4294967295)
  --build-id ID      embed the firmware information record with this build id
                     (1 to 8 characters from ! to ~); without it the image has none
  --key NAME         development key the image is signed for: dev (default), vkt-1,
                     vkt-2, or none (no key hash and no signature)
  --protected-tlv    add a protected TLV area (a security counter), covered by the image hash
  --protected-sha    also put a SHA-256 entry into the protected TLV area; that entry
                     takes precedence and cannot match a hash that covers it, so
                     the image reads as damaged
  --trailing BYTES   append this many 0xff bytes after the TLV areas (default 0)
  --body-size BYTES  length of the image body (default 2048)
  --help             print this text
`;

const KEY_FOLDER = join(dirname(fileURLToPath(import.meta.url)), 'keys');
const KEYS = ['dev', 'vkt-1', 'vkt-2', 'none'];

const IMAGE_MAGIC = 0x96f3b83d;
const HEADER_SIZE = 0x200;
const PROTECTED_MAGIC = 0x6908;
const UNPROTECTED_MAGIC = 0x6907;
const TLV_KEY_HASH = 0x0001;
const TLV_SHA256 = 0x0010;
const TLV_ED25519_SIG = 0x0024;
const TLV_SEC_CNT = 0x0050;
const RECORD_OFFSET = 64;
const RECORD_LAYOUT = 2;
const MIN_APP = [1, 0];

function fail(message) {
  process.stderr.write(`make-firmware-image: ${message}\n`);
  process.exit(2);
}

function wholeNumber(text, name, max) {
  if (!/^[0-9]+$/.test(text ?? '')) fail(`${name} must be a whole number`);
  const value = Number(text);
  if (value > max) fail(`${name} must be at most ${max}`);
  return value;
}

function parseOptions(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      options: {
        version: { type: 'string' },
        build: { type: 'string' },
        'build-id': { type: 'string' },
        key: { type: 'string', default: 'dev' },
        'protected-tlv': { type: 'boolean', default: false },
        'protected-sha': { type: 'boolean', default: false },
        trailing: { type: 'string', default: '0' },
        'body-size': { type: 'string', default: '2048' },
        help: { type: 'boolean', default: false },
      },
    }).values;
  } catch (error) {
    fail(`${error.message}\n\n${USAGE}`);
  }
  if (parsed.help) {
    process.stdout.write(USAGE);
    process.exit(0);
  }
  if (parsed.version === undefined || parsed.build === undefined) {
    fail(`--version and --build are required\n\n${USAGE}`);
  }
  const parts = parsed.version.split('.');
  if (parts.length !== 3) fail('--version must be MAJOR.MINOR.REVISION');
  const version = [
    wholeNumber(parts[0], 'the major version', 0xff),
    wholeNumber(parts[1], 'the minor version', 0xff),
    wholeNumber(parts[2], 'the revision', 0xffff),
  ];
  const buildId = parsed['build-id'];
  if (buildId !== undefined && !/^[\x21-\x7e]{1,8}$/.test(buildId)) {
    fail('--build-id must be 1 to 8 characters from ! to ~');
  }
  if (!KEYS.includes(parsed.key)) fail(`--key must be one of ${KEYS.join(', ')}`);
  const bodySize = wholeNumber(parsed['body-size'], '--body-size', 0xffffffff);
  if (buildId !== undefined && bodySize < RECORD_OFFSET + 16) {
    fail(`--body-size must be at least ${RECORD_OFFSET + 16} to hold the firmware information record`);
  }
  return {
    version,
    build: wholeNumber(parsed.build, '--build', 0xffffffff),
    buildId,
    key: parsed.key,
    protectedTlv: parsed['protected-tlv'] || parsed['protected-sha'],
    protectedSha: parsed['protected-sha'],
    trailing: wholeNumber(parsed.trailing, '--trailing', 0xffffffff),
    bodySize,
  };
}

function sha256(...buffers) {
  const hash = createHash('sha256');
  for (const buffer of buffers) hash.update(buffer);
  return hash.digest();
}

function header({ version, build, bodySize }, protectedSize) {
  const bytes = Buffer.alloc(HEADER_SIZE);
  bytes.writeUInt32LE(IMAGE_MAGIC, 0);
  bytes.writeUInt16LE(HEADER_SIZE, 8);
  bytes.writeUInt16LE(protectedSize, 10);
  bytes.writeUInt32LE(bodySize, 12);
  bytes.writeUInt8(version[0], 20);
  bytes.writeUInt8(version[1], 21);
  bytes.writeUInt16LE(version[2], 22);
  bytes.writeUInt32LE(build, 24);
  return bytes;
}

// Filler that differs per version and build, with the record the firmware answers to report 0x07.
function body({ version, build, buildId, bodySize }) {
  const bytes = Buffer.alloc(bodySize);
  for (let offset = 0, block = 0; offset < bodySize; offset += 32, block += 1) {
    sha256(Buffer.from(`filler ${version.join('.')} ${build} ${block}`)).copy(bytes, offset);
  }
  if (buildId !== undefined) {
    const record = Buffer.alloc(16);
    record.set([0x07, RECORD_LAYOUT, version[0], version[1], version[2] & 0xff, MIN_APP[0], MIN_APP[1], 0]);
    record.write(buildId, 8, 'latin1');
    record.copy(bytes, RECORD_OFFSET);
  }
  return bytes;
}

function tlv(type, value) {
  const entry = Buffer.alloc(4);
  entry.writeUInt16LE(type, 0);
  entry.writeUInt16LE(value.length, 2);
  return Buffer.concat([entry, value]);
}

function tlvArea(magic, entries) {
  const content = Buffer.concat(entries);
  const head = Buffer.alloc(4);
  head.writeUInt16LE(magic, 0);
  head.writeUInt16LE(content.length + 4, 2);
  return Buffer.concat([head, content]);
}

function protectedArea({ build, protectedSha }, headerAndBody) {
  const counter = Buffer.alloc(4);
  counter.writeUInt32LE(build, 0);
  const entries = [tlv(TLV_SEC_CNT, counter)];
  if (protectedSha) entries.push(tlv(TLV_SHA256, sha256(headerAndBody)));
  return tlvArea(PROTECTED_MAGIC, entries);
}

function makeImage(options) {
  const imageBody = body(options);
  // The protected area's size sits in the header, so it is built once for its length and again for real.
  const protectedSize = options.protectedTlv ? protectedArea(options, Buffer.alloc(0)).length : 0;
  const headerAndBody = Buffer.concat([header(options, protectedSize), imageBody]);
  const signed = options.protectedTlv
    ? Buffer.concat([headerAndBody, protectedArea(options, headerAndBody)])
    : headerAndBody;
  const imageHash = sha256(signed);
  const entries = [tlv(TLV_SHA256, imageHash)];
  if (options.key !== 'none') {
    const privateKey = createPrivateKey(readFileSync(join(KEY_FOLDER, `bootloader-${options.key}.pem`)));
    const publicKey = createPublicKey(privateKey).export({ type: 'spki', format: 'der' });
    entries.push(tlv(TLV_KEY_HASH, sha256(publicKey)));
    // As MCUboot's imgtool does for Ed25519 keys: the signature is over the image hash.
    entries.push(tlv(TLV_ED25519_SIG, sign(null, imageHash, privateKey)));
  }
  return Buffer.concat([signed, tlvArea(UNPROTECTED_MAGIC, entries), Buffer.alloc(options.trailing, 0xff)]);
}

process.stdout.write(makeImage(parseOptions(process.argv.slice(2))));
