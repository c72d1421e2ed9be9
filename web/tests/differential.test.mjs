// The page converts every input exactly as the command-line tool does:
// the same bytes, the same messages, and the download named as the tool's
// users would name it.
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { convertFiles, example, firstDifference, native, browserSuite, rows, sha256 } from './harness.mjs';
import { acrossBlocks, edgeCases, random, tagRich, writeInputs } from './inputs.mjs';

const suite = browserSuite('differential');

function expectedName(name) {
  return /\.qel$/i.test(name) ? `${name.slice(0, -4)}.mid` : `${name}.mid`;
}

async function holdAgainstTool(paths) {
  await convertFiles(suite.page, paths);
  const seen = await rows(suite.page);
  const byName = new Map(seen.map((row) => [row.file, row]));
  for (const path of paths) {
    const name = basename(path);
    const row = byName.get(name);
    assert.ok(row, `no row for ${name}`);
    const tool = native(path, suite.dir);
    assert.equal(tool.status, 0, `the tool failed on ${name}`);
    assert.equal(row.state, 'done');
    assert.equal(row.ok, 'true', `${name} failed on the page`);
    assert.equal(row.messages, tool.messages, `messages of ${name}`);
    assert.equal(row.download, expectedName(name));
    assert.match(row.href, /^blob:/);
    if (row.bytes) {
      assert.ok(Buffer.from(row.bytes).equals(tool.bytes), `bytes of ${name}: ${firstDifference(tool.bytes, row.bytes)}`);
    } else {
      assert.equal(row.sha256, sha256(tool.bytes), `bytes of ${name}`);
    }
  }
}

test('the copy\'s edge cases and the shipped example convert as the tool converts them', async () => {
  const paths = writeInputs(suite.dir, edgeCases);
  const twinkle = join(suite.dir, 'twinkle.qel');
  copyFileSync(example, twinkle);
  await holdAgainstTool([...paths, twinkle]);
});

test('random inputs rich in tag bytes convert as the tool converts them', async () => {
  const rng = random(20261230);
  const lengths = [0, 1, 3, 4, 5, 7, 8, 31, 32, 33, 100, 4096, 5000, 65537, 300000];
  const list = lengths.map((length, k) => [`random-${k}.qel`, tagRich(rng, length)]);
  await holdAgainstTool(writeInputs(suite.dir, list));
});

test('a file of several MiB with tags across block ends converts as the tool converts it', async () => {
  const rng = random(7);
  await holdAgainstTool(writeInputs(suite.dir, [['across-blocks.qel', acrossBlocks(rng, 6)]]));
});
