// `npm run dev`: the page served by vite's dev server, reloaded live as its
// sources change, against the core that the last CMake build compiled. An
// edit of the page then shows in a moment, where a CMake build of the site
// takes seconds; the core itself still changes only through CMake.
//
//   npm run dev [-- --port N]     QEL2MID_BUILD names another build folder
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { createServer } from 'vite';

const web = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.env.QEL2MID_BUILD ?? join(web, '..', 'build-web'));
const wasm = join(build, 'web', 'qel2mid.wasm');
if (!existsSync(wasm)) {
  console.error(`${wasm} is missing: build the core first with\n` +
    '  cmake -S . -B build-web --toolchain cmake/wasi.cmake && cmake --build build-web');
  process.exit(1);
}
// The same version and sound bank that CMake hands the site's build.
const cmakeLists = readFileSync(join(web, '..', 'CMakeLists.txt'), 'utf8');
const version = /project\(qel2mid VERSION (\S+)/.exec(cmakeLists)[1];
const defaults = {
  QEL2MID_WASM: wasm,
  QEL2MID_SITE: mkdtempSync(join(tmpdir(), 'qel2mid-dev-')),
  VITE_QEL2MID_VERSION: version,
  QEL2MID_SOUND_BANK: '/usr/share/sounds/sf2/TimGM6mb.sf2',
  QEL2MID_SOUND_BANK_COPYRIGHT: '/usr/share/doc/timgm6mb-soundfont/copyright',
  QEL2MID_SOUND_BANK_LICENSE: '/usr/share/common-licenses/GPL-2',
};
for (const [name, value] of Object.entries(defaults)) process.env[name] ??= value;

const { values } = parseArgs({ options: { port: { type: 'string', default: '5173' } } });
const server = await createServer({
  root: web,
  configFile: join(web, 'vite.config.js'),
  // The module lives in the build folder, outside the page's own.
  server: { port: Number(values.port), fs: { allow: [web, dirname(wasm)] } },
});
await server.listen();
server.printUrls();
