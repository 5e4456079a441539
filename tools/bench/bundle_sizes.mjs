#!/usr/bin/env node
// What the first page loads against what waits for a later visit: the built interface's files and their
// sizes, raw and gzip-compressed. The first page's files are those index.html names (its script, the
// modules it preloads, its style sheet); the other scripts load when their page or editor first opens.
// Fonts load only for text in their subset's range.
//
// Usage: node tools/bench/bundle_sizes.mjs [dist folder, default build/ui-dist]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const dist = resolve(process.argv[2] ?? 'build/ui-dist');
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const named = new Set([...html.matchAll(/(?:src|href)="\/([^"]+)"/g)].map((match) => match[1]));
const files = readdirSync(join(dist, 'assets')).map((name) => {
  const path = join(dist, 'assets', name);
  const bytes = readFileSync(path);
  return { name: `assets/${name}`, raw: statSync(path).size, gzip: gzipSync(bytes).length };
});

const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const groups = [
  ['first page', (f) => named.has(f.name)],
  ['loaded when first opened', (f) => !named.has(f.name) && f.name.endsWith('.js')],
  ['fonts', (f) => /\.woff2?$/.test(f.name)],
  ['other', (f) => !named.has(f.name) && !/\.(js|woff2?)$/.test(f.name)],
];
for (const [title, test] of groups) {
  const group = files.filter(test).sort((a, b) => b.raw - a.raw);
  if (group.length === 0) continue;
  const raw = group.reduce((sum, f) => sum + f.raw, 0);
  const gzip = group.reduce((sum, f) => sum + f.gzip, 0);
  console.log(`${title}: ${kb(raw)} (${kb(gzip)} gzip)`);
  for (const f of group) console.log(`  ${f.name.padEnd(52)} ${kb(f.raw).padStart(10)} ${kb(f.gzip).padStart(10)} gzip`);
}
