// A batch through "Download all": one .zip that holds every result, each
// equal to the tool's, read from the download itself rather than from
// many clicks, which Chromium drops when they come quickly.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { unzipSync } from 'fflate';
import { convertFiles, firstDifference, native, browserSuite, rows } from './harness.mjs';
import { random, tagRich, writeInputs } from './inputs.mjs';

const suite = browserSuite('batch');

test('thirty files come back in one zip, each as the tool writes it', async () => {
  const rng = random(30);
  const list = Array.from({ length: 30 }, (_, k) => [
    k % 7 === 6 ? `song ${k}.bin` : `song ${k}.qel`,
    tagRich(rng, k === 0 ? 0 : Math.floor(rng() * 20000)),
  ]);
  const paths = writeInputs(suite.dir, list);
  await convertFiles(suite.page, paths);

  const seen = await rows(suite.page);
  assert.equal(seen.length, 30);
  assert.ok(seen.every((row) => row.state === 'done' && row.ok === 'true'));
  // The batch's bar counts files done of files given.
  const bar = await suite.page.$eval('#batch-progress', (p) => [p.value, p.max]);
  assert.deepEqual(bar, [30, 30]);

  const download = suite.page.waitForEvent('download');
  await suite.page.click('#download-all');
  const zip = await download;
  assert.equal(zip.suggestedFilename(), 'qel2mid-results.zip');
  const entries = unzipSync(new Uint8Array(readFileSync(await zip.path())));
  assert.equal(Object.keys(entries).length, 30);
  for (const [k, path] of paths.entries()) {
    const name = list[k][0].replace(/\.qel$/, '') + '.mid';
    assert.ok(entries[name], `${name} is missing from the zip`);
    const tool = native(path, suite.dir);
    assert.ok(Buffer.from(entries[name]).equals(tool.bytes), `${name}: ${firstDifference(tool.bytes, entries[name])}`);
  }
});
