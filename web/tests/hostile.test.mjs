// A batch that holds songs made to hurt the page, each between ordinary
// ones: 20,000 tracks (whose buffers once overflowed the song worker's
// stack, after which every song behind it was said to be out of memory),
// division 0 (an endless length, whose picture's time axis froze the page
// for good), a song of thousands of years in long delta times at division
// 1 (minutes of the page's thread), and a meta event claiming 2^28 bytes
// in a file of a few (gigabytes of memory). Every song must be judged, in
// words, and the ordinary ones read as ever.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSuite, convertFiles, rows } from './harness.mjs';
import { endedNotes, HOSTILE_BATCH as batch } from './hostile-songs.mjs';
import { writeInputs } from './inputs.mjs';

const suite = browserSuite('hostile');

test('a batch of hostile songs is judged in words, and the ordinary songs among them as ever', async () => {
  const page = suite.page;
  const paths = writeInputs(suite.dir, batch);
  await convertFiles(page, paths, 90000);
  const seen = new Map((await rows(page)).map((row) => [row.file, row]));
  for (let k = 1; k <= 5; k += 1) {
    const row = seen.get(`ordinary-${k}.qel`);
    assert.equal(row.playable, 'true', `ordinary-${k}: ${row.noteTexts}`);
    assert.equal(row.notes, String(30 + k), `ordinary-${k}: notes drawn`);
  }
  const many = seen.get('tracks-20000.qel');
  assert.equal(many.playable, 'true', many.noteTexts.join(' '));
  assert.equal(many.notes, '20000');
  const zero = seen.get('division-zero.qel');
  assert.equal(zero.playable, 'false');
  assert.match(zero.noteTexts.join(' '), /0 ticks per beat/);
  const years = seen.get('thousands-of-years.qel');
  assert.equal(years.playable, 'true');
  assert.match(years.noteTexts.join(' '), /The song lasts [\d,]+ days: its times look damaged/);
  const claimed = seen.get('claims-2-28.qel');
  assert.equal(claimed.playable, 'true');
  assert.equal(claimed.notes, '1');
  assert.match(claimed.noteTexts.join(' '), /Track 1 cannot be read past byte 8 \(it holds an event that runs past the end of its track\)/);
  // The page still answers: its play key reaches a song.
  await page.locator('#results > li[data-file="ordinary-5.qel"]').getByRole('button', { name: 'Play ordinary-5.mid' })
    .waitFor();
});

// Play on a million notes and their note-offs starts in about 3.4 s, the
// synthesizer reading its two million events first: a song of more events
// than 2,200,000 is drawn and described, and says why it has no player.
test('a song of more events than the player starts in time is drawn, and says so in place of a player', async () => {
  const page = suite.page;
  await page.getByRole('button', { name: 'Clear results' }).click();
  const [path] = writeInputs(suite.dir, [['many-events.qel', endedNotes(1200000)]]);
  await convertFiles(page, [path], 120000);
  const [row] = await rows(page);
  assert.equal(row.playable, 'true');
  assert.equal(row.notes, '1200000');
  assert.match(row.noteTexts.join(' '), /The song holds 2,400,001 events, more than the player here starts in time/);
  assert.equal(await page.locator('#results .player').count(), 0);
});
