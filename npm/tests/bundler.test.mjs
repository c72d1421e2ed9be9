// The package in each bundler that its README names and in a browser:
// vite (the page's own), esbuild and webpack each bundle a page that
// imports qel2mid by its name from node_modules, with no setting of their
// own for it, and Debian's Chromium converts the copy's edge cases with
// each bundle, whole and as a stream cut at every place. A package that
// pulled in a Node.js module, or a module file that a bundler left behind
// or could not follow, fails here.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { browserSuite, findChromium, workDir } from '../../web/tests/harness.mjs';
import { copyCases } from '../../web/tests/inputs.mjs';

const web = new URL('../../web/', import.meta.url);
const dir = workDir('bundler');
const app = join(dir, 'app');
const sites = join(dir, 'sites');
mkdirSync(join(app, 'node_modules'), { recursive: true });
cpSync(process.env.QEL2MID_NPM_PACKAGE, join(app, 'node_modules', 'qel2mid'), { recursive: true });
writeFileSync(join(app, 'main.js'), "import { convert, createConverter } from 'qel2mid';\nwindow.qel2mid = { convert, createConverter };\n");
const page = (script) => '<!doctype html><title>qel2mid</title><link rel="icon" href="data:,">' +
  `<script type="module" src="./${script}"></script>\n`;
writeFileSync(join(app, 'index.html'), page('main.js'));

// Each bundler, called as its documentation shows, writing a site of its
// own into out.
const bundlers = {
  async vite(out) {
    const vite = await import(pathToFileURL(createRequire(new URL('package.json', web)).resolve('vite')));
    await vite.build({ root: app, base: './', logLevel: 'warn', build: { outDir: out, emptyOutDir: true } });
  },
  async esbuild(out) {
    const esbuild = await import('esbuild');
    await esbuild.build({ entryPoints: [join(app, 'main.js')], bundle: true, format: 'esm', platform: 'browser',
      outfile: join(out, 'main.js'), logLevel: 'warning' });
    writeFileSync(join(out, 'index.html'), page('main.js'));
  },
  async webpack(out) {
    const { default: webpack } = await import('webpack');
    const compiler = webpack({ mode: 'production', context: app, entry: './main.js', target: 'web',
      output: { path: out, filename: 'main.js', module: true }, experiments: { outputModule: true } });
    // Closed once it has run, or its caches keep the test's process alive.
    const stats = await new Promise((done, fail) => {
      compiler.run((error, result) => compiler.close(() => (error ? fail(error) : done(result))));
    });
    assert.ok(!stats.hasErrors() && !stats.hasWarnings(), stats.toString('errors-warnings'));
    writeFileSync(join(out, 'index.html'), page('main.js'));
  },
};
// The suite opens the folder's own page first.
mkdirSync(sites, { recursive: true });
writeFileSync(join(sites, 'index.html'), '<!doctype html><title>bundles</title><link rel="icon" href="data:,">\n');
for (const [name, bundle] of Object.entries(bundlers)) {
  const out = join(sites, name);
  mkdirSync(out, { recursive: true });
  await bundle(out);
}

const suite = findChromium() ? browserSuite('bundler-page', { root: sites }) : null;

// The case converted in the page whole, and as a stream cut at each place.
function convertInPage(page, source) {
  return page.evaluate(async (list) => {
    const bytes = new Uint8Array(list);
    const whole = await window.qel2mid.convert(bytes);
    const streams = [];
    for (let at = 0; at <= bytes.length; at += 1) {
      const converter = window.qel2mid.createConverter();
      const pieces = [bytes.subarray(0, at), bytes.subarray(at)];
      const cut = new ReadableStream({
        start(controller) {
          for (const piece of pieces) controller.enqueue(piece);
          controller.close();
        },
      });
      const midi = new Uint8Array(await new Response(cut.pipeThrough(converter)).arrayBuffer());
      streams.push({ midi: Array.from(midi), warned: await converter.warned });
    }
    return { midi: Array.from(whole.midi), warned: whole.warned, streams };
  }, Array.from(source));
}

for (const name of Object.keys(bundlers)) {
  test(`bundled by ${name}, the package converts the copy's edge cases in the browser`,
    { skip: suite ? false : 'no Chromium' }, async () => {
      await suite.page.goto(`${suite.browser.origin}/${name}/`);
      await suite.page.waitForFunction(() => window.qel2mid);
      for (const c of copyCases()) {
        const out = await convertInPage(suite.page, c.source);
        const expected = Array.from(c.converted);
        assert.deepEqual(out.midi, expected, `${name}, ${c.name}: convert()`);
        assert.equal(out.warned, c.warned, `${name}, ${c.name}: warned`);
        out.streams.forEach((s, at) => {
          assert.deepEqual(s.midi, expected, `${name}, ${c.name}: stream cut at ${at}`);
          assert.equal(s.warned, c.warned, `${name}, ${c.name}: stream cut at ${at}, warned`);
        });
      }
    });
}
