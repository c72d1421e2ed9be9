// The package in a bundler and a browser: vite (the page's own) bundles a
// page that imports qel2mid by its name from node_modules, with no setting
// of its own, and Debian's Chromium converts the copy's edge cases with it,
// whole and as a stream cut at every place. A package that pulled in a
// Node.js module, or a module file that the bundler left behind, fails
// here.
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
mkdirSync(join(dir, 'app', 'node_modules'), { recursive: true });
cpSync(process.env.QEL2MID_NPM_PACKAGE, join(dir, 'app', 'node_modules', 'qel2mid'), { recursive: true });
writeFileSync(join(dir, 'app', 'index.html'), '<!doctype html><title>qel2mid</title><link rel="icon" href="data:,"><script type="module" src="./main.js"></script>\n');
writeFileSync(join(dir, 'app', 'main.js'), "import { convert, createConverter } from 'qel2mid';\nwindow.qel2mid = { convert, createConverter };\n");
const vite = await import(pathToFileURL(createRequire(new URL('package.json', web)).resolve('vite')));
await vite.build({ root: join(dir, 'app'), base: './', logLevel: 'warn', build: { outDir: join(dir, 'site'), emptyOutDir: true } });

const suite = findChromium() ? browserSuite('bundler-page', { root: join(dir, 'site') }) : null;

test('the bundled package converts the copy\'s edge cases in the browser', { skip: suite ? false : 'no Chromium' }, async () => {
  for (const c of copyCases()) {
    const out = await suite.page.evaluate(async (source) => {
      const bytes = new Uint8Array(source);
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
    }, Array.from(c.source));
    const expected = Array.from(c.converted);
    assert.deepEqual(out.midi, expected, `${c.name}: convert()`);
    assert.equal(out.warned, c.warned, `${c.name}: warned`);
    out.streams.forEach((s, at) => {
      assert.deepEqual(s.midi, expected, `${c.name}: stream cut at ${at}`);
      assert.equal(s.warned, c.warned, `${c.name}: stream cut at ${at}, warned`);
    });
  }
});
