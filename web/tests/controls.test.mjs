// What a row and the page's controls tell the user as they go: one length
// in a row, a file that cannot be read said by the status line while the
// batch still runs, the focus kept on a visible control after each
// button that hides or disables itself, and "Keep sounds for offline use"
// up to date once a Play has fetched the sounds.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { browserSuite, convertFiles, waitForRows } from './harness.mjs';
import { acrossBlocks, header, random, track, vlq, writeInputs } from './inputs.mjs';

const suite = browserSuite('controls');

// A song of one note whose track ends at tick 228,269: 237.780 s at the
// default 120 BPM and 480 ticks a beat, a length that rounds up (3:58)
// but has not yet reached it.
function longSong() {
  const events = [0, 0x90, 60, 100, ...vlq(60), 0x80, 60, 0, ...vlq(228269 - 60), 0xff, 0x2f, 0];
  return Buffer.concat([header(1), track(Buffer.from(events))]);
}

// The focused element is a control that the user sees: it, or for a file
// input (which is drawn by its label) its label, takes room on the screen.
function focusedControl(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    const shown = (node) => node && node.checkVisibility() && node.getBoundingClientRect().width > 1;
    const drawn = active?.type === 'file' ? active.labels[0] : active;
    return { id: active?.id || active?.tagName, visible: shown(drawn) };
  });
}

test('the player\'s total and the inspector\'s length are the same whole seconds', async () => {
  const [path] = writeInputs(suite.dir, [['long.qel', longSong()]]);
  await convertFiles(suite.page, [path]);
  const row = suite.page.locator('#results > li[data-file="long.qel"]');
  // Guards against the player counting down (floor, 3:57) while the
  // inspector rounded (3 min 58 s): two lengths for one song.
  assert.equal(await row.locator('[data-inspector]').getAttribute('data-seconds'), '237.780');
  assert.equal(await row.locator('[data-time]').textContent(), '0:00 / 3:57');
  const length = row.locator('dt', { hasText: /^Length$/ }).locator('xpath=following-sibling::dd[1]');
  assert.equal(await length.textContent(), '3 min 57 s');
  assert.match(await row.locator('.roll-caption').textContent(), /over 3 min 57 s/);
});

test('a file that cannot be read is said by the status line while the batch runs', async () => {
  const { page } = suite;
  // Every text the status line takes, with whether the batch was done.
  await page.evaluate(() => {
    window.statusSaid = [];
    const status = document.getElementById('status');
    new MutationObserver(() => {
      const running = document.querySelector('#results > li:not([data-playable])') !== null;
      window.statusSaid.push({ text: status.textContent, running });
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
  const before = await page.locator('#results > li').count();
  // A large file first keeps the converter busy while the chosen file is
  // taken away, as when a file on a removed stick is chosen; the files
  // after it keep the batch running once it has failed.
  const large = acrossBlocks(random(3), 40);
  const [busy, gone, ...rest] = writeInputs(suite.dir, [['busy.qel', large], ['gone.qel', Buffer.alloc(1 << 20, 0x41)],
    ['busy 2.qel', large], ['busy 3.qel', large],
    ...Array.from({ length: 20 }, (_, k) => [`after ${k}.qel`, Buffer.alloc(200 << 10, 0x42)])]);
  await page.setInputFiles('#file-input', [busy, gone, ...rest]);
  rmSync(gone);
  await waitForRows(page, before + 24);
  const said = await page.evaluate(() => window.statusSaid);
  const heard = said.find((s) => /gone\.qel/.test(s.text));
  assert.ok(heard, `the status line never named the file: ${JSON.stringify(said)}`);
  assert.equal(heard.text, 'gone.qel could not be read.');
  assert.equal(heard.running, true, 'said only once the batch was done');
  // The batch's own summary still comes once every file is done.
  assert.match(said.at(-1).text, /^\d+ files converted, .*, 1 failed$/);
});

test('focus stays on a visible control after "Download all" and after "Clear results"', async () => {
  const { page } = suite;
  const paths = writeInputs(suite.dir, [['a.qel', 'ABhdABrk'], ['b.qel', 'ABhdABrk']]);
  await convertFiles(page, paths);
  const download = page.waitForEvent('download');
  await page.focus('#download-all');
  await page.keyboard.press('Enter');
  await download;
  await page.waitForFunction(() => /packed into/.test(document.getElementById('status').textContent));
  assert.deepEqual(await focusedControl(page), { id: 'download-all', visible: true });

  await page.focus('#clear-results');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('#results > li').length === 0);
  // Clear hides itself with the rows: the next thing to do is to choose
  // files, whose picker takes the focus.
  assert.deepEqual(await focusedControl(page), { id: 'file-input', visible: true });
});

test('"Keep sounds for offline use" says the sounds are kept once a Play has fetched them', async () => {
  const { page } = suite;
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
  const state = page.locator('#keep-sounds-state');
  const keep = page.locator('#keep-sounds');
  assert.equal(await keep.isVisible(), true);
  const events = [0, 0x90, 60, 100, ...vlq(480), 0x80, 60, 0, 0, 0xff, 0x2f, 0];
  const [path] = writeInputs(suite.dir, [['short.qel', Buffer.concat([header(1), track(Buffer.from(events))])]]);
  await convertFiles(page, [path]);
  const row = page.locator('#results > li[data-file="short.qel"]');
  await row.getByRole('button', { name: 'Play short.mid' }).click();
  // Guards against the line offering to keep what the Play just kept,
  // until the page was reloaded.
  await page.waitForFunction(() => /are kept for offline use/.test(document.getElementById('keep-sounds-state').textContent),
    null, { timeout: 120000 });
  assert.equal(await keep.isVisible(), false);
  assert.match(await state.textContent(), /^The sounds \(5\.7 MiB\) are kept for offline use\.$/);
  await page.keyboard.press('Escape');
});
