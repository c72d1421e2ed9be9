// Large files and faults: a file of 96 MiB converts while the page stays
// responsive and its bar moves; a file too large for the browser, and one
// that cannot be read, each say so in their rows while the other files
// still convert.
import assert from 'node:assert/strict';
import { closeSync, openSync, ftruncateSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { native, browserSuite, rows, sha256, waitForRows } from './harness.mjs';
import { acrossBlocks, random } from './inputs.mjs';

const suite = browserSuite('large');
after(() => {
  rmSync(suite.dir, { recursive: true, force: true });
});

test('a 96 MiB file converts while the page answers clicks and the bar moves', async () => {
  const path = join(suite.dir, 'large.qel');
  // Large enough that the conversion outlasts several of the test's clicks.
  writeFileSync(path, acrossBlocks(random(50), 96));
  const page = suite.page;
  // A click handler of the test's own, and a record of the file's bar.
  await page.evaluate(() => {
    window.clicks = [];
    window.bars = [];
    // Each click notes what the file's row was doing when it was handled.
    document.querySelector('h1').addEventListener('click', () =>
      window.clicks.push(document.querySelector('#results > li')?.dataset.state));
    const watch = () => {
      const bar = document.querySelector('#results > li progress');
      if (bar) window.bars.push(bar.value / bar.max);
      if (!document.querySelector('#results > li[data-state="done"]')) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.setInputFiles('#file-input', [path]);
  // Clicks one after another until the file is done: a page that froze
  // while converting would handle none of them until the end.
  while ((await page.getAttribute('#results > li', 'data-state')) !== 'done') {
    await page.click('h1');
  }
  const states = await page.evaluate(() => window.clicks);
  assert.ok(states.includes('converting'), `no click was handled during the conversion: ${states}`);
  const bars = await page.evaluate(() => window.bars);
  assert.ok(bars.some((v) => v > 0 && v < 1), `the bar never stood between empty and full: ${bars.slice(0, 20)}`);
  const [row] = await rows(page);
  const tool = native(path, suite.dir);
  assert.equal(row.messages, tool.messages);
  assert.equal(row.sha256, sha256(tool.bytes), 'the bytes differ from the tool\'s');
});

test('a file too large for the browser says so, and the others convert', async () => {
  const before = (await rows(suite.page)).length;
  const huge = join(suite.dir, 'huge.qel');
  // Sparse: it takes no room on the disk, but the page must refuse it.
  const fd = openSync(huge, 'w');
  ftruncateSync(fd, 5 * 2 ** 30);
  closeSync(fd);
  const small = join(suite.dir, 'small.qel');
  writeFileSync(small, 'ABhdABrk');
  await suite.page.setInputFiles('#file-input', [huge, small]);
  await waitForRows(suite.page, before + 2);
  const [big, little] = (await rows(suite.page)).slice(before);
  assert.equal(big.ok, 'false');
  assert.deepEqual([big.outcome, big.playable], ['failed', 'false']);
  assert.deepEqual(big.noteKinds, ['error']);
  assert.match(big.noteTexts[0], /too large for this browser's memory/);
  assert.equal(big.download, null);
  assert.equal(little.ok, 'true');
  assert.equal(Buffer.from(little.bytes).toString('latin1'), 'MThdMTrk');
  rmSync(huge);
});

test('a file that cannot be read gets the tool\'s read error', async () => {
  const before = (await rows(suite.page)).length;
  const gone = join(suite.dir, 'gone.qel');
  writeFileSync(gone, Buffer.alloc(1 << 20, 0x41));
  const after = join(suite.dir, 'after.qel');
  writeFileSync(after, 'ABhdABrk');
  // A large file first keeps the worker busy while the chosen file is
  // taken away, as when a file on a removed stick is chosen.
  const busy = join(suite.dir, 'busy.qel');
  writeFileSync(busy, acrossBlocks(random(3), 40));
  await suite.page.setInputFiles('#file-input', [busy, gone, after]);
  rmSync(gone);
  await waitForRows(suite.page, before + 3);
  const [, unread, next] = (await rows(suite.page)).slice(before);
  assert.equal(unread.ok, 'false');
  assert.deepEqual([unread.outcome, unread.playable], ['failed', 'false']);
  assert.equal(unread.messages, '\ngone.qel Read error!!');
  assert.equal(next.ok, 'true');
});
