// The page is built by CMake (cmake --build build-web), which names the
// WebAssembly module it has just compiled and the folder to build into.
import { defineConfig } from 'vite';

const wasm = process.env.QEL2MID_WASM;
const site = process.env.QEL2MID_SITE;
if (!wasm || !site || !process.env.VITE_QEL2MID_VERSION) {
  throw new Error(
    'QEL2MID_WASM, QEL2MID_SITE or VITE_QEL2MID_VERSION is unset: build the page with ' +
      'cmake -S . -B build-web --toolchain cmake/wasi.cmake && ' +
      'cmake --build build-web',
  );
}

export default defineConfig({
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
    // which WebAssembly.instantiateStreaming cannot take.
    assetsInlineLimit: 0,
  },
});
