// Lays out the npm package in a folder of its own, ready for npm pack:
// the files of package/, the version of the project's CMakeLists.txt, the
// licence, the one loader of the module (the page's
// web/src/conversion/core.js, copied as core.js), the page's WebAssembly
// module inlined as base64, and the notice of the C library linked into
// that module, as every release package carries the notices of what it
// links.
//
//   node npm/stage.mjs <qel2mid.wasm> <version> <out folder>
import { chmodSync, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [wasm, version, out] = process.argv.slice(2);
if (!wasm || !version || !out) {
  console.error('usage: node npm/stage.mjs <qel2mid.wasm> <version> <out folder>');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const from = join(here, 'package');
const manifest = JSON.parse(readFileSync(join(from, 'package.json'), 'utf8'));
manifest.version = version;
// npm packs a LICENSE by itself, but a notice only when files names it.
const notice = 'COPYRIGHT.wasi-libc';
manifest.files?.push(notice);

// The package's files as package.json lists them, each from package/ but
// the loader, the module and the notice.
const made = {
  [notice]: (to) => copyFileSync(join(here, '..', 'release', 'notices', notice), to),
  'core.js': (to) => copyFileSync(join(here, '..', 'web', 'src', 'conversion', 'core.js'), to),
  'qel2mid.wasm.js': (to) =>
    writeFileSync(
      to,
      "// The qel2mid core, compiled to WebAssembly: the page's own module, as base64.\n" +
        `export default '${readFileSync(wasm).toString('base64')}';\n`,
    ),
};

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);
for (const file of [...manifest.files, 'LICENSE']) {
  const to = join(out, file);
  mkdirSync(dirname(to), { recursive: true });
  if (made[file]) made[file](to);
  else copyFileSync(file === 'LICENSE' ? join(here, '..', 'LICENSE') : join(from, file), to);
  // Fixed modes, whatever the umask of the clone: npm packs them as they are.
  chmodSync(to, file.startsWith('bin/') ? 0o755 : 0o644);
}
chmodSync(join(out, 'package.json'), 0o644);
