// The page is built by CMake (cmake --build build-web), which names the
// WebAssembly module it has just compiled and the folder to build into.
import { readFileSync, statSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { drawIcon, ICONS } from './icons.mjs';

const wasm = process.env.QEL2MID_WASM;
const site = process.env.QEL2MID_SITE;
if (!wasm || !site || !process.env.VITE_QEL2MID_VERSION) {
  throw new Error(
    'QEL2MID_WASM, QEL2MID_SITE or VITE_QEL2MID_VERSION is unset: build the page with ' +
      'cmake -S . -B build-web --toolchain cmake/wasi.cmake && ' +
      'cmake --build build-web',
  );
}

// The player's sound bank, with its copyright notice and licence beside
// it, copied unchanged under fixed names: the page fetches the bank only
// when a song is first played, never with the page itself.
const bank = {
  'sounds/TimGM6mb.sf2': process.env.QEL2MID_SOUND_BANK,
  'sounds/TimGM6mb-copyright.txt': process.env.QEL2MID_SOUND_BANK_COPYRIGHT,
  'sounds/GPL-2.txt': process.env.QEL2MID_SOUND_BANK_LICENSE,
};
for (const [name, from] of Object.entries(bank)) {
  if (!from) throw new Error(`No file given for ${name}: build the page with CMake, which finds it`);
}
// Beside them, the shipped example that "Try an example" converts.
const copied = {
  ...bank,
  'examples/twinkle.qel': fileURLToPath(new URL('../examples/twinkle.qel', import.meta.url)),
};
function copiedFiles() {
  return {
    name: 'qel2mid-copied-files',
    // The dev server answers the same addresses from the same files.
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const from = copied[request.url.replace(/^\//, '').split('?')[0]];
        if (!from) return next();
        response.setHeader('Content-Type', 'application/octet-stream');
        return response.end(readFileSync(from));
      });
    },
    generateBundle() {
      for (const [fileName, from] of Object.entries(copied)) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(from) });
      }
    },
  };
}

// The app's icons, drawn at build time.
function icons() {
  return {
    name: 'qel2mid-icons',
    apply: 'build',
    generateBundle() {
      for (const icon of ICONS) this.emitFile({ type: 'asset', fileName: icon.fileName, source: drawIcon(icon) });
    },
  };
}

export default defineConfig({
  plugins: [copiedFiles(), icons()],
  // The bank's size, which the page tells before it fetches the bank.
  define: { QEL2MID_BANK_BYTES: JSON.stringify(statSync(bank['sounds/TimGM6mb.sf2']).size) },
  // Relative addresses, so that the folder works under any path of any
  // static server.
  base: './',
  // The module is imported by a name of its own, ?url kept after it.
  resolve: { alias: [{ find: /^qel2mid-core\.wasm/, replacement: wasm }] },
  worker: { format: 'es' },
  build: {
    outDir: site,
    emptyOutDir: true,
    // A module of about 10 KB would otherwise be inlined as a data: URL,
    // which WebAssembly.compileStreaming cannot take.
    assetsInlineLimit: 0,
  },
});
