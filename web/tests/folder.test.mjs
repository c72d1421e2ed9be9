// Folders: chosen through the folder input, and dropped on the page, where
// every .qel file inside them is taken and nothing else.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { native, browserSuite, rows, waitForRows } from './harness.mjs';

const suite = browserSuite('folder');

test('a chosen folder brings its .qel files, those in subfolders too', async () => {
  const songs = join(suite.dir, 'songs');
  mkdirSync(join(songs, 'more'), { recursive: true });
  writeFileSync(join(songs, 'a.qel'), 'ABhdABrk\0\0\0\0');
  writeFileSync(join(songs, 'B.QEL'), 'ABhdxABr');
  writeFileSync(join(songs, 'notes.txt'), 'not a song');
  writeFileSync(join(songs, 'more', 'c.qel'), 'MThdABrk');
  await suite.page.setInputFiles('#folder-input', songs);
  await waitForRows(suite.page, 3);
  const seen = await rows(suite.page);
  assert.deepEqual(seen.map((row) => row.file).sort(), ['B.QEL', 'a.qel', 'c.qel']);
  for (const row of seen) {
    const path = row.file === 'c.qel' ? join(songs, 'more', 'c.qel') : join(songs, row.file);
    const tool = native(path, suite.dir);
    assert.equal(row.messages, tool.messages);
    assert.ok(Buffer.from(row.bytes).equals(tool.bytes), row.file);
  }
});

test('a dropped folder brings its .qel files, read a batch of entries at a time', async () => {
  const before = (await rows(suite.page)).length;
  // Chromium's entries for a dropped folder, as its API gives them: a
  // folder's reader returns batches until an empty one.
  await suite.page.evaluate(() => {
    const fileEntry = (name, text) => ({
      isFile: true,
      isDirectory: false,
      name,
      file: (done) => done(new File([text], name)),
    });
    const folderEntry = (name, batches) => ({
      isFile: false,
      isDirectory: true,
      name,
      createReader: () => {
        let k = 0;
        return { readEntries: (done) => setTimeout(() => done(batches[k++] || []), 0) };
      },
    });
    const inner = folderEntry('inner', [[fileEntry('deep.qel', 'ABhdABrkABrk')]]);
    const top = folderEntry('dropped', [
      [fileEntry('one.qel', 'ABhdABrk'), fileEntry('skip.txt', 'ABhd')],
      [inner, fileEntry('two.Qel', 'ABh')],
    ]);
    const event = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', {
      value: { items: [{ kind: 'file', webkitGetAsEntry: () => top }], files: [] },
    });
    document.getElementById('drop-zone').dispatchEvent(event);
  });
  await waitForRows(suite.page, before + 3);
  const added = (await rows(suite.page)).slice(before);
  assert.deepEqual(added.map((row) => row.file), ['deep.qel', 'one.qel', 'two.Qel']);
  assert.equal(Buffer.from(added[0].bytes).toString('latin1'), 'MThdMTrkMTrk');
  assert.equal(Buffer.from(added[2].bytes).toString('latin1'), 'MThd');
  assert.equal(added[2].messages, '\n This file is not QEL file.\n Complete!!!');
});

test('files dropped on their own are taken whatever their names', async () => {
  const before = (await rows(suite.page)).length;
  const dataTransfer = await suite.page.evaluateHandle(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['ABhdABrk'], 'dropped.qel'));
    transfer.items.add(new File(['MThd'], 'plain.mid'));
    return transfer;
  });
  await suite.page.dispatchEvent('#drop-zone', 'drop', { dataTransfer });
  await waitForRows(suite.page, before + 2);
  const added = (await rows(suite.page)).slice(before);
  assert.deepEqual(added.map((row) => [row.file, row.download]), [
    ['dropped.qel', 'dropped.mid'],
    ['plain.mid', 'plain.mid.mid'],
  ]);
});
