// Lays out the npm package in a folder of its own, ready for npm pack:
// the files of package/, the version of the project's CMakeLists.txt, the
// licence, the page's WebAssembly module inlined as base64, and the notice
// of the C library linked into that module, as every release package
// carries the notices of what it links.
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

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'bin'), { recursive: true });
writeFileSync(join(out, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);
for (const file of ['index.js', 'index.d.ts', 'core.js', 'README.md', 'bin/qel2mid.js']) {
  copyFileSync(join(from, file), join(out, file));
}
copyFileSync(join(here, '..', 'LICENSE'), join(out, 'LICENSE'));
copyFileSync(join(here, '..', 'release', 'notices', notice), join(out, notice));
writeFileSync(
  join(out, 'qel2mid.wasm.js'),
  '// The qel2mid core, compiled to WebAssembly: the page\'s own module, as base64.\n' +
    `export default '${readFileSync(wasm).toString('base64')}';\n`,
);
// Fixed modes, whatever the umask of the clone: npm packs them as they are.
for (const file of ['package.json', 'index.js', 'index.d.ts', 'core.js', 'README.md', 'LICENSE', notice, 'qel2mid.wasm.js']) {
  chmodSync(join(out, file), 0o644);
}
chmodSync(join(out, 'bin/qel2mid.js'), 0o755);
