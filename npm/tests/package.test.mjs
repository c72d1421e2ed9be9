// The npm package against the page's module and the native tool: the
// copy's edge cases and random sources through convert() and through the
// stream cut at every place, a 64 MiB stream in odd-sized pieces, and
// the README's examples for Node.js, run under the Node.js running this.
//
// QEL2MID_NPM_PACKAGE is the staged package, QEL2MID_SITE the built page,
// QEL2MID_NATIVE_TOOL the native qel2mid, QEL2MID_WORK a scratch folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { acrossBlocks, copyCases, random, tagRich } from '../../web/tests/inputs.mjs';

const { QEL2MID_NPM_PACKAGE: pkg, QEL2MID_SITE: site, QEL2MID_NATIVE_TOOL: nativeTool, QEL2MID_WORK: work } = process.env;
const { convert, createConverter } = await import(pathToFileURL(join(pkg, 'index.js')));
const { moduleBytes } = await import(pathToFileURL(join(pkg, 'stream.js')));
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const hex = (bytes) => Buffer.from(bytes).toString('hex').replace(/(.{2})/g, '$1 ').trim();
function sameBytes(actual, expected, what) {
  assert.ok(Buffer.from(actual).equals(Buffer.from(expected)), `${what}\n got:      ${hex(actual)}\n expected: ${hex(expected)}`);
}

// What the native tool writes for a source, and whether it warned.
function native(source) {
  const path = join(work, 'native.qel');
  writeFileSync(path, source);
  const run = spawnSync(nativeTool, [path, `${path}.mid`]);
  assert.equal(run.status, 0, run.stdout.toString());
  return { midi: readFileSync(`${path}.mid`), warned: run.stdout.toString().includes('not QEL') };
}

// Streams the pieces through a converter and collects what comes out.
async function streamed(pieces) {
  const converter = createConverter();
  const writer = converter.writable.getWriter();
  const out = new Response(converter.readable).arrayBuffer();
  for (const piece of pieces) await writer.write(piece);
  await writer.close();
  return { midi: new Uint8Array(await out), warned: await converter.warned };
}

test('the package holds the page\'s own module, byte for byte', () => {
  const assets = readdirSync(join(site, 'assets')).filter((name) => name.endsWith('.wasm'));
  assert.equal(assets.length, 1, `the page has ${assets.length} modules`);
  assert.equal(sha256(moduleBytes()), sha256(readFileSync(join(site, 'assets', assets[0]))));
});

test('the copy\'s edge cases, whole and cut at every place', async () => {
  for (const c of copyCases()) {
    const whole = await convert(c.source);
    sameBytes(whole.midi, c.converted, `${c.name}: convert()`);
    assert.equal(whole.warned, c.warned, `${c.name}: warned`);
    // Every cut into two pieces, and one byte at a time: a tag split
    // anywhere must still be found (guards against a carry lost between
    // chunks).
    const cuts = [[c.source]];
    for (let at = 0; at <= c.source.length; at += 1) cuts.push([c.source.subarray(0, at), c.source.subarray(at)]);
    cuts.push([...c.source].map((byte) => Uint8Array.of(byte)));
    for (const pieces of cuts) {
      const out = await streamed(pieces);
      sameBytes(out.midi, c.converted, `${c.name}: stream of ${pieces.map((p) => p.length).join('+')}`);
      assert.equal(out.warned, c.warned, `${c.name}: stream warned`);
    }
  }
});

test('random sources match the native tool, whole and streamed', async () => {
  const rng = random(24);
  for (let n = 0; n < 60; n += 1) {
    const source = tagRich(rng, [0, 1, 3, 4, 5, 9, 200, 70000, 600000][n % 9]);
    const expected = native(source);
    const whole = await convert(source);
    sameBytes(whole.midi, expected.midi, `random ${n}: convert()`);
    assert.equal(whole.warned, expected.warned, `random ${n}: warned`);
    const pieces = [];
    for (let at = 0; at < source.length; ) {
      const size = 1 + Math.floor(rng() * 5000);
      pieces.push(source.subarray(at, at + size));
      at += size;
    }
    const out = await streamed(pieces);
    sameBytes(out.midi, expected.midi, `random ${n}: stream`);
    assert.equal(out.warned, expected.warned, `random ${n}: stream warned`);
  }
});

test('a 64 MiB stream in odd-sized pieces comes out as the native tool writes it', async () => {
  const rng = random(64);
  const source = acrossBlocks(rng, 64);
  const expected = sha256(native(source).midi);
  const converter = createConverter();
  const hash = createHash('sha256');
  const read = (async () => {
    for await (const chunk of converter.readable) hash.update(chunk);
  })();
  const writer = converter.writable.getWriter();
  // Odd sizes from one byte to past the core's 256 KiB block, so that
  // pieces end at every place against the blocks and the tags.
  for (let at = 0; at < source.length; ) {
    const size = 2 * Math.floor(rng() * 200000) + 1;
    await writer.write(source.subarray(at, at + size));
    at += size;
  }
  await writer.close();
  await read;
  assert.equal(hash.digest('hex'), expected);
  assert.equal(await converter.warned, false);
});

test('the header is told as soon as it is seen, and a wrong chunk fails the stream', async () => {
  const converter = createConverter();
  const writer = converter.writable.getWriter();
  const reader = converter.readable.getReader();
  writer.write(new TextEncoder().encode('MThdxy'));
  // A stream moves only as its reader asks; the first read gets the
  // header, and by then the verdict is known.
  const first = reader.read();
  assert.equal(await converter.warned, true);
  assert.equal(new TextDecoder().decode((await first).value), 'MThd');
  const failing = createConverter();
  const failingWriter = failing.writable.getWriter();
  const failed = failing.readable.getReader().read();
  await assert.rejects(failingWriter.write('ABhd'), TypeError);
  await assert.rejects(failing.warned, TypeError);
  await assert.rejects(failed, TypeError);
  await assert.rejects(convert('ABhd'), TypeError);
});

// Node.js 18's TransformStream never tells its transformer of an abort
// or a cancel, so warned was left pending there for ever (guards against
// that, on every Node.js that runs this).
test('warned rejects however the stream fails before its header', async () => {
  const aborted = createConverter();
  aborted.writable.abort(new Error('aborted'));
  await assert.rejects(aborted.warned, /aborted/);
  const cancelled = createConverter();
  await cancelled.readable.cancel(new Error('cancelled'));
  await assert.rejects(cancelled.warned, /cancelled/);
  const piped = createConverter();
  const source = new ReadableStream({ pull: (controller) => controller.error(new Error('unreadable')) });
  source.pipeThrough(piped).pipeTo(new WritableStream()).catch(() => {});
  await assert.rejects(piped.warned, /unreadable/);
  // The same stream that fails stays the TransformStream it says it is.
  assert.ok(piped instanceof TransformStream);
});

test('the README\'s examples for Node.js write what the native tool writes', () => {
  const readme = readFileSync(join(pkg, 'README.md'), 'utf8');
  const examples = [...readme.matchAll(/^```js\n([\s\S]*?)^```$/gm)].map((m) => m[1]);
  assert.equal(examples.length, 2, 'the README has a file in memory and a stream');
  // An app folder that has the package as its users install it, and a
  // song past one block of the core.
  const app = join(work, 'readme');
  mkdirSync(join(app, 'node_modules'), { recursive: true });
  symlinkSync(pkg, join(app, 'node_modules', 'qel2mid'));
  const song = tagRich(random(9), 300000);
  song.write('ABhd', 0, 'latin1');
  writeFileSync(join(app, 'song.qel'), song);
  const expected = native(song).midi;
  examples.forEach((code, n) => {
    const file = join(app, `example_${n}.mjs`);
    writeFileSync(file, code);
    rmSync(join(app, 'song.mid'), { force: true });
    const run = spawnSync(process.execPath, [file], { cwd: app, encoding: 'utf8' });
    assert.equal(run.status, 0, `example ${n}: ${run.stderr}`);
    sameBytes(readFileSync(join(app, 'song.mid')), expected, `example ${n}`);
  });
});
