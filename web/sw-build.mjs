// Writes the site's service worker once every other file of the site is
// in place: node sw-build.mjs <site folder>. It puts the list of
// the files to fetch at install, and a cache name from the hash of all of
// them, before src/offline/sw.js, so that any change to any file makes a new
// version; and the SHA-256 of each file fetched on first use, which names
// the cache that keeps it across versions for as long as its bytes stay
// the same.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { SHARE_ACTION, SHARED_CACHE, SHARED_NAME } from './src/offline/shared-files.js';

const WORKER = 'sw.js';
// Fetched when first asked for and cached then (a sound bank), not with
// every version.
const onFirstUse = (file) => /\.(sf2|sf3|dls)$/i.test(file);

const site = process.argv[2];
if (!site) {
  console.error('usage: node sw-build.mjs <site folder>');
  process.exit(2);
}
const all = readdirSync(site, { withFileTypes: true, recursive: true })
  .filter((entry) => entry.isFile())
  .map((entry) => relative(site, join(entry.parentPath, entry.name)).split(sep).join('/'))
  .filter((file) => file !== WORKER)
  .sort();
const files = all.filter((file) => !onFirstUse(file));
const kept = Object.fromEntries(all.filter(onFirstUse)
  .map((file) => [file, createHash('sha256').update(readFileSync(join(site, file))).digest('hex')]));
const hash = createHash('sha256');
for (const file of files) hash.update(`${file}\0`).update(readFileSync(join(site, file)));
for (const [file, sha] of Object.entries(kept)) hash.update(`${file}\0${sha}`);
const cache = `qel2mid-${hash.digest('hex').slice(0, 16)}`;
const source = readFileSync(new URL('./src/offline/sw.js', import.meta.url), 'utf8');
writeFileSync(join(site, WORKER),
  `self.QEL2MID_CACHE = ${JSON.stringify(cache)};\nself.QEL2MID_FILES = ${JSON.stringify(files)};\n` +
  `self.QEL2MID_KEPT = ${JSON.stringify(kept)};\n` +
  `self.QEL2MID_SHARE = ${JSON.stringify({ action: SHARE_ACTION, cache: SHARED_CACHE, name: SHARED_NAME })};\n${source}`);
