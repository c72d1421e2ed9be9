// Writes the licences of what the page is made of: qel2mid's own, then
// every npm package that the page's code depends on, as the committed lock
// file pins them, with the licence texts that the installed packages carry.
//
//   node npm-licenses.mjs <web folder> <LICENSE> <output file> [notice ...]
//
// Each notice file (of what is linked into the page's WebAssembly module)
// follows qel2mid's own licence, whole.
// Packages that only build or test the page (marked dev in the lock file)
// are left out: none of their code reaches the site. The list is made at
// every build, so a package added to the page is listed without a step of
// its own.
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [web, ownLicense, output, ...notices] = process.argv.slice(2);
if (!output) {
  console.error('usage: node npm-licenses.mjs <web folder> <LICENSE> <output file> [notice ...]');
  process.exit(2);
}

const lock = JSON.parse(readFileSync(join(web, 'package-lock.json'), 'utf8'));
const shipped = Object.entries(lock.packages || {})
  .filter(([path, entry]) => path.startsWith('node_modules/') && !entry.dev && !entry.devOptional)
  .map(([path, entry]) => ({ path, entry }))
  .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));

const rule = '='.repeat(72);
const parts = [
  'Licences of the qel2mid page',
  '',
  'The page is qel2mid\'s own code, the C library linked into its',
  'WebAssembly module and the npm packages below, each under its own',
  'licence. Files that come with a licence of their own, such as a sound',
  'bank, carry it beside them in the site.',
  '',
  rule,
  'qel2mid',
  rule,
  '',
  readFileSync(ownLicense, 'utf8').trimEnd(),
  '',
];
for (const notice of notices) {
  parts.push(rule, basename(notice), rule, '', readFileSync(notice, 'utf8').trimEnd(), '');
}

const problems = [];
for (const { path, entry } of shipped) {
  const folder = join(web, path);
  const manifestPath = join(folder, 'package.json');
  if (!existsSync(manifestPath)) {
    problems.push(`${path} is not installed (run npm ci in ${web})`);
    continue;
  }
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
  const license = entry.license || manifest.license || 'not stated';
  const texts = readdirSync(folder)
    .filter((name) => /^(licen[cs]e|copying|notice)([.-].*)?$/i.test(name))
    .sort()
    .map((name) => readFileSync(join(folder, name), 'utf8').trimEnd());
  parts.push(rule, `${manifest.name} ${manifest.version} (${license})`, rule, '');
  if (texts.length === 0) {
    problems.push(`${manifest.name} ${manifest.version} carries no licence file`);
    continue;
  }
  parts.push(texts.join('\n\n'), '');
}
if (problems.length > 0) {
  console.error(`npm-licenses: ${problems.join('; ')}`);
  process.exit(1);
}
writeFileSync(output, `${parts.join('\n')}\n`);
