// The page is right about every kind of file, in words and in its rows'
// data-outcome and data-playable: a result is playable when MIDI readers
// take it (a header, then the tracks it promises or as many as it holds
// before it ends; other chunks skipped, data after the last track
// ignored, empty tracks fine), its notes are
// drawn whenever there are notes to read, and no row ever shows the text
// of a script error.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { convertFiles, firstDifference, native, browserSuite, rows } from './harness.mjs';
import { chunk, header, notesTrack, random, track, writeInputs } from './inputs.mjs';

const suite = browserSuite('outcomes');

const noise = (() => {
  const rng = random(17);
  return Buffer.from(Array.from({ length: 2000 }, () => Math.floor(rng() * 256)));
})();
// Note events whose second note has no status byte and none to run on.
const unreadable = Buffer.from([0, 0x3c, 0x40, 0, 0xff, 0x2f, 0]);
const two = notesTrack(2);

// [name, bytes, playable, notes drawn (null: no picture), what it guards against]
const cases = [
  ['plain.qel', Buffer.concat([header(1), track(notesTrack(5))]), true, 5, 'the ordinary case'],
  ['already-midi.qel', Buffer.concat([header(1, { tag: 'MThd' }), track(two, 'MTrk')]), true, 2,
    'a MIDI file given as a source: converted with the warning, and still playable'],
  ['trailing.qel', Buffer.concat([header(1), track(two), Buffer.alloc(100, 0xee)]), true, 2,
    'data after the promised tracks called unplayable'],
  ['extra-track.qel', Buffer.concat([header(1), track(two), track(notesTrack(3))]), true, 2,
    'a chunk past the promised tracks read as part of the song'],
  ['unknown-chunk.qel', Buffer.concat([header(1), chunk('XFIH', [1, 2, 3]), track(two)]), true, 2,
    'a chunk of another kind between the tracks'],
  ['empty-track.qel', Buffer.concat([header(2), track(two), track([])]), true, 2,
    'a track of no bytes, which threw a script error'],
  ['zero-tracks.qel', header(0), false, null, 'a header that promises no track, called playable'],
  ['smpte.qel', Buffer.concat([header(1, { format: 0, division: 0xe728 }), track(two)]), true, 2,
    'time counted in frames, not beats'],
  ['bad-events.qel', Buffer.concat([header(2), track(two), track(unreadable)]), true, 2,
    'one unreadable track hiding the notes of the others'],
  ['fewer-tracks.qel', Buffer.concat([header(3), track(two), track(two)]), true, 4,
    'a header that promises more tracks than the file holds: what is there is played'],
  // Four whole notes and the fifth's note-on, whose note-off is cut.
  ['cut.qel', Buffer.concat([header(1), track(notesTrack(40))]).subarray(0, 60), true, 5,
    'a track cut short, refused though MIDI readers read it'],
  ['short-header.qel', Buffer.from('ABhd\0\0\0\x06\0\x01', 'latin1'), false, null, 'a header cut short'],
  ['noise.bin', noise, false, null, 'bytes that are no MIDI file at all'],
  ['empty.qel', Buffer.alloc(0), false, null, 'an empty source'],
];

const SCRIPT_ERROR = /TypeError|RangeError|ReferenceError|SyntaxError|Cannot read properties|is not a function|undefined|\[object /;

test('each odd file gets its outcome and playability, in words and attributes', async () => {
  const paths = writeInputs(suite.dir, cases.map(([name, bytes]) => [name, bytes]));
  await convertFiles(suite.page, paths);
  const seen = await rows(suite.page);
  const texts = await suite.page.$$eval('#results > li', (items) => items.map((li) => ({
    outcome: li.dataset.outcome,
    playable: li.dataset.playable,
    state: li.querySelector('.state').textContent,
    text: li.textContent,
  })));
  for (const [k, [name, , playable, notes, why]] of cases.entries()) {
    const row = seen[k];
    const shown = texts[k];
    const tool = native(paths[k], suite.dir);
    const where = `${name} (${why})`;
    assert.equal(row.file, name);
    assert.equal(row.messages, tool.messages, `${where}: messages`);
    assert.ok(Buffer.from(row.bytes).equals(tool.bytes), `${where}: ${firstDifference(tool.bytes, row.bytes)}`);
    // The tool's header warning makes the outcome "warned".
    const outcome = tool.messages.includes('\n This file is not QEL file.') ? 'warned' : 'converted';
    assert.equal(shown.outcome, outcome, `${where}: data-outcome`);
    // An unplayable result says so beside its outcome, for the compact view.
    const words = outcome === 'warned' ? 'converted with a warning' : 'converted';
    assert.equal(shown.state, playable ? words : `${words}, not playable`, `${where}: words`);
    assert.equal(shown.playable, String(playable), `${where}: data-playable ${row.noteTexts}`);
    assert.equal(row.notes, notes === null ? null : String(notes), `${where}: notes drawn`);
    if (!playable) assert.match(row.noteTexts.join(' '), /not a playable MIDI file/, where);
    assert.doesNotMatch(shown.text, SCRIPT_ERROR, `${where}: a script error's text`);
  }
  const byName = new Map(cases.map(([name], k) => [name, seen[k]]));
  assert.match(byName.get('trailing.qel').noteTexts.join(' '), /100 bytes after the last track/);
  assert.match(byName.get('fewer-tracks.qel').noteTexts.join(' '),
    /cut short: its header promises 3 tracks but it holds 2 tracks/);
  assert.match(byName.get('cut.qel').noteTexts.join(' '), /cut short: after 0 tracks, a chunk of 324 bytes/);
  // The batch line counts each outcome.
  const counts = { converted: 0, warned: 0, unplayable: 0 };
  for (const t of texts) {
    counts[t.outcome] += 1;
    if (t.playable === 'false') counts.unplayable += 1;
  }
  assert.ok(counts.converted > 0 && counts.warned > 0, 'the table has both outcomes');
  assert.equal(await suite.page.textContent('#batch-label'),
    `${cases.length} of ${cases.length} files done: ${counts.converted} converted, ` +
    `${counts.warned} converted with a warning, 0 failed, ${counts.unplayable} not playable`);
  // What a screen reader hears once the batch is done, and no progress
  // bar is left in a finished row for it to read out.
  assert.equal(await suite.page.textContent('#status'),
    `${cases.length} files converted, ${counts.warned} with a warning, ${counts.unplayable} not playable`);
  assert.equal(await suite.page.locator('#results progress').count(), 0);
});

test('the compact view puts each row on one line, and the filter shows the unplayable ones', async () => {
  const { page } = suite;
  await page.getByLabel('One line a row').check();
  assert.equal(await page.locator('#results .piano-roll').first().isVisible(), false);
  // Every row keeps its attributes and its download in the compact view.
  assert.ok((await rows(page)).every((row) => row.state === 'done' && row.download));
  await page.getByLabel('Show').selectOption('unplayable');
  const shown = await page.$$eval('#results > li', (items) => items
    .filter((li) => li.getBoundingClientRect().height > 0).map((li) => li.dataset.file));
  assert.deepEqual(shown, cases.filter(([, , playable]) => !playable).map(([name]) => name));
  await page.getByLabel('Show').selectOption('all');
  await page.getByLabel('One line a row').uncheck();
  assert.equal(await page.locator('#results .piano-roll').first().isVisible(), true);
  // A song converted while rows were on one line gets its player once
  // they are shown in full.
  await page.getByLabel('One line a row').check();
  const [late] = writeInputs(suite.dir, [['late.qel', cases[0][1]]]);
  await convertFiles(page, [late]);
  const lateRow = page.locator('#results > li[data-file="late.qel"]');
  assert.equal(await lateRow.locator('.player').count(), 0);
  await page.getByLabel('One line a row').uncheck();
  await lateRow.getByRole('button', { name: 'Play late.mid' }).waitFor();
});
