// Songs and sources at the page's limits: a song of 300,000 notes is
// offered for download before its picture is drawn and does not hold up
// the next file, and it plays; a sparse source near 2 GiB converts
// exactly, its addresses past 2^31 read unsigned end to end.
import assert from 'node:assert/strict';
import { closeSync, ftruncateSync, openSync, rmSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { browserSuite, native, openPage, rows, sha256, waitForRows } from './harness.mjs';
import { header, notesTrack, track, writeInputs } from './inputs.mjs';

const suite = browserSuite('huge');
after(() => rmSync(suite.dir, { recursive: true, force: true }));

test('a song of 300,000 notes is offered at once, drawn after, and plays', async () => {
  const page = suite.page;
  // Two tracks, so that the picture's legend and the player's mutes have
  // more than one to show.
  const song = Buffer.concat([header(2), track(notesTrack(150000)), track(notesTrack(150000, { first: 40 }))]);
  const [big, small] = writeInputs(suite.dir, [['big song.qel', song], ['next.qel', Buffer.from('ABhdABrk')]]);
  // What happened, in order: each row done, and the big one's picture.
  await page.evaluate(() => {
    window.order = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        const row = change.target;
        const what = change.attributeName === 'data-playable' ? 'picture' : row.dataset.state;
        if (what === 'done' || what === 'picture') window.order.push(`${row.dataset.file} ${what}`);
      }
    }).observe(document.getElementById('results'), {
      subtree: true, attributes: true, attributeFilter: ['data-state', 'data-playable'],
    });
  });
  await page.setInputFiles('#file-input', [big, small]);
  await waitForRows(page, 2);
  const order = await page.evaluate(() => window.order);
  assert.deepEqual(order.filter((e) => e.startsWith('big song')), ['big song.qel done', 'big song.qel picture'],
    'the download came first, the picture after');
  assert.ok(order.indexOf('next.qel done') < order.indexOf('big song.qel picture'),
    `the next file waited for the picture: ${order}`);
  const [row] = await rows(page);
  const tool = native(big, suite.dir);
  assert.equal(row.sha256, sha256(tool.bytes));
  assert.equal(row.notes, '300000');
  const item = page.locator('#results > li[data-file="big song.qel"]');
  await item.getByRole('button', { name: 'Play big song.mid' }).click();
  await page.waitForFunction(() => document.querySelector('[data-file="big song.qel"]').dataset.playing === 'true',
    null, { timeout: 120000 });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelector('[data-file="big song.qel"]').dataset.playing === 'false',
    null, { timeout: 120000 });
});

test('a sparse source of 2 GiB less 4 KiB converts exactly, tags past 2^31 of memory included', async () => {
  // A profile of its own: an incognito context, as an ordinary test
  // context is, keeps Blobs in memory only and cannot hold this result.
  const browser = await openPage({ userDataDir: join(suite.dir, 'profile') });
  try {
    await sparse(browser.page);
    assert.deepEqual(browser.problems, []);
  } finally {
    await browser.close();
  }
});

async function sparse(page) {
  const before = 0;
  const size = 2 ** 31 - 4096;
  const path = join(suite.dir, 'sparse.qel');
  // Zeros but for tags at the start, in the middle and in the last bytes,
  // which lie past 2^31 in the module's memory.
  const tags = [0, 4, 2 ** 30, size - 12, size - 4];
  const fd = openSync(path, 'w');
  ftruncateSync(fd, size);
  for (const at of tags) writeSync(fd, Buffer.from(at === 0 ? 'ABhd' : 'ABrk', 'latin1'), 0, 4, at);
  closeSync(fd);
  await page.setInputFiles('#file-input', [path]);
  await waitForRows(page, before + 1, 600000);
  const out = await page.evaluate(async ([tagsAt, n]) => {
    const row = document.querySelectorAll('#results > li')[n];
    const link = row.querySelector('a[download]');
    if (!link) return { ok: row.dataset.ok, outcome: `${row.textContent} ${row.dataset.detail}` };
    const blob = await (await fetch(link.href)).blob();
    const text = async (at, length) => new Uint8Array(await blob.slice(at, at + length).arrayBuffer());
    const pieces = [];
    for (const at of tagsAt) pieces.push(Array.from(await text(Math.max(0, at - 4), 12)));
    return {
      ok: row.dataset.ok,
      outcome: row.dataset.outcome,
      size: blob.size,
      pieces,
      messages: row.querySelector('[data-messages]').textContent,
    };
  }, [tags, before]);
  assert.equal(out.ok, 'true', `${out.outcome}`);
  assert.equal(out.outcome, 'converted');
  assert.equal(out.size, size);
  assert.equal(out.messages, '\n Complete!!!');
  for (const [k, at] of tags.entries()) {
    const expected = Buffer.alloc(12);
    for (const tag of tags) {
      const offset = tag - Math.max(0, at - 4);
      if (offset >= -3 && offset < 12) expected.write(tag === 0 ? 'MThd' : 'MTrk', offset, 'latin1');
    }
    assert.deepEqual(Buffer.from(out.pieces[k]), expected.subarray(0, out.pieces[k].length), `bytes near ${at}`);
  }
  rmSync(path);
}
