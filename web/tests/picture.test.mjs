// The picture and the player: the example's piano roll draws every note,
// Play starts audio with a moving cursor, and a result that is no MIDI
// file says so and still downloads. Leaves a screenshot for the README.
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { convertFiles, example, native, browserSuite, rows } from './harness.mjs';
import { random, writeInputs } from './inputs.mjs';

const suite = browserSuite('picture');

test('the example draws its fourteen notes and plays them', async () => {
  const twinkle = join(suite.dir, 'twinkle.qel');
  copyFileSync(example, twinkle);
  await convertFiles(suite.page, [twinkle]);
  const [row] = await rows(suite.page);
  assert.equal(row.notes, '14');
  // Guards against "1 of 1 files done": a batch of one in the singular,
  // on the batch line and in what a screen reader hears.
  assert.equal(await suite.page.textContent('#batch-label'),
    '1 of 1 file done: 1 converted, 0 converted with a warning, 0 failed, 0 not playable');
  assert.equal(await suite.page.textContent('#status'), '1 file converted');
  // One file gives no zip of one file.
  assert.equal(await suite.page.isVisible('#download-all'), false);
  const page = suite.page;
  const item = page.locator('#results > li[data-file="twinkle.qel"]');
  await item.getByRole('button', { name: 'Play twinkle.mid' }).click();
  await page.waitForFunction(() => document.querySelector('[data-file="twinkle.qel"]').dataset.playing === 'true');
  // The cursor moves on as the song plays: waited for, not timed, so
  // that a machine slow to draw frames still sees it.
  const first = await item.locator('.cursor').evaluate((c) => c.style.transform);
  await page.waitForFunction(
    (f) => document.querySelector('[data-file="twinkle.qel"] .cursor').style.transform !== f,
    first,
    { timeout: 60000 },
  ).catch(() => assert.fail('the cursor does not move'));
  // The player's own audio context runs, and notes reach it.
  await page.waitForFunction(() => Number(document.querySelector('[data-file="twinkle.qel"] [data-voices]')?.dataset.voices) > 0);
  await page.screenshot({ path: join(process.env.QEL2MID_WORK || suite.dir, 'page.png'), fullPage: true });
  await item.getByRole('button', { name: 'Stop twinkle.mid' }).click();
  await page.waitForFunction(() => document.querySelector('[data-file="twinkle.qel"]').dataset.playing === 'false');
});

test('results that are no MIDI file say so in words and still download', async () => {
  const rng = random(99);
  const noise = Buffer.alloc(3000);
  for (let k = 0; k < noise.length; k += 1) noise[k] = Math.floor(rng() * 256);
  const whole = readFileSync(example);
  const list = [
    ['noise.bin', noise],
    ['header-cut-short.qel', whole.subarray(0, 12)],
    ['header-only.qel', Buffer.from('ABhd')],
  ];
  const paths = writeInputs(suite.dir, list);
  await convertFiles(suite.page, paths);
  const seen = (await rows(suite.page)).slice(1);
  for (const [k, row] of seen.entries()) {
    assert.equal(row.ok, 'true');
    assert.deepEqual(row.noteKinds, ['not-midi'], `${row.file}: ${row.noteTexts}`);
    assert.match(row.noteTexts[0], /not a playable MIDI file/);
    const tool = native(paths[k], suite.dir);
    assert.equal(row.messages, tool.messages);
    assert.ok(Buffer.from(row.bytes).equals(tool.bytes), row.file);
  }
});

test('every control has a name that a screen reader can say', async () => {
  const unnamed = await suite.page.evaluate(() =>
    Array.from(document.querySelectorAll('button, input, a[href], progress'))
      .filter((e) => {
        const label = e.labels && e.labels.length > 0 ? e.labels[0].textContent : '';
        return !(e.getAttribute('aria-label') || label.trim() || e.textContent.trim());
      })
      .map((e) => e.outerHTML.slice(0, 80)),
  );
  assert.deepEqual(unnamed, []);
});
