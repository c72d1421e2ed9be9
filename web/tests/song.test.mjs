// The song as the page reads it, held against mido's reading of the same
// converted bytes: the inspector's facts (format, division, track names
// and note counts, length to 10 ms, first tempo and time signature), the
// rewrites inside a track's events, a song that repeats its tempo events
// in every track (whose length and position went wrong with the
// synthesizer's unsorted tempo map), a song cut short and drum hits with
// no note-off.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { browserSuite, convertFiles, native } from './harness.mjs';
import { chunk, header, vlq, writeInputs } from './inputs.mjs';

const suite = browserSuite('song');

// Debian's Python, which has python3-mido, before any other on the path.
const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

const latin = (text) => [...Buffer.from(text, 'latin1')];
const meta = (type, data) => [0xff, type, ...vlq(data.length), ...data];
const tempo = (bpm) => {
  const us = Math.round(6e7 / bpm);
  return meta(0x51, [us >> 16, (us >> 8) & 0xff, us & 0xff]);
};
const name = (text) => meta(0x03, latin(text));
const END = meta(0x2f, []);

// A track chunk, tagged as Qel tags it, from [tick, bytes] events (put in
// time order, those at one tick kept as given); its end of track at
// endTick.
function qelTrack(events, endTick) {
  const data = [];
  let last = 0;
  const inOrder = events.map((e, k) => [...e, k]).sort((a, b) => a[0] - b[0] || a[2] - b[2]);
  for (const [tick, bytes] of [...inOrder, [endTick, END]]) {
    data.push(...vlq(tick - last), ...bytes);
    last = tick;
  }
  return chunk('ABrk', data);
}

const notes = (channel, key, count, { from = 0, step = 240, length = 120, off = true } = {}) =>
  Array.from({ length: count }, (_, k) => [
    [from + k * step, [0x90 | channel, key + (k % 5), 90]],
    ...(off ? [[from + k * step + length, [0x80 | channel, key + (k % 5), 0]]] : []),
  ]).flat();

// Text and lyric events that hold the tag, which the conversion rewrites
// there too; a first track named with spaces and a NUL around it, one
// named in Latin-1, drums that end after their last hit.
const textSong = Buffer.concat([
  header(3),
  qelTrack([[0, name(' Intro\0')], [0, tempo(100)], [0, meta(0x58, [3, 2, 24, 8])], [0, meta(0x59, [0xfd, 0])],
    [0, meta(0x01, latin('a text with ABrk in it'))], [1920, tempo(150)]], 3840),
  qelTrack([[0, name('Café')], [0, [0xc0, 25]], [480, meta(0x05, latin('sing ABrk'))], ...notes(0, 60, 10)], 2880),
  qelTrack([[0, name('Drums')], [0, [0xc9, 0]], ...notes(9, 36, 6, { step: 480 })], 7680),
]);

// Every track repeats the tempo map: 120, then 60, then 240 BPM.
const everyTempo = [[0, tempo(120)], [1920, tempo(60)], [3840, tempo(240)]];
const tempoSong = Buffer.concat([
  header(4),
  ...[0, 1, 2, 3].map((k) => qelTrack(
    [[0, name(`Part ${k + 1}`)], ...everyTempo, ...notes(k, 60 + k * 5, 12, { from: k * 120, step: 480 })],
    5760 + k * 480)),
]);

// Format 0: hits on channel 10 with no note-off at all.
const drumSong = Buffer.concat([header(1, { format: 0 }), qelTrack([[0, name('Kit')],
  ...notes(9, 38, 8, { off: false })], 1920)]);

// One track holding one note, whose counts must be said in the singular.
const oneNote = Buffer.concat([header(1, { format: 0 }), qelTrack([[0, name('Solo')], ...notes(0, 60, 1)], 480)]);

const songs = [['text-abrk.qel', textSong], ['tempo-every-track.qel', tempoSong], ['drum-hits.qel', drumSong],
  ['cut-short.qel', textSong.subarray(0, textSong.length - 20)], ['one-note.qel', oneNote]];
const MIDO_SONGS = 3;

function midoFacts(paths) {
  const run = spawnSync(PYTHON, [new URL('./mido-read.py', import.meta.url).pathname, ...paths], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// Where the conversion rewrote a tag inside a track's events, found here
// the slow way: every tag after the header, less the chunks' own tags.
function rewritesInside(source) {
  const tags = [];
  for (let at = source.indexOf('ABrk', 4, 'latin1'); at >= 0; at = source.indexOf('ABrk', at + 1, 'latin1')) {
    tags.push(at);
  }
  const chunkTags = new Set();
  for (let at = 14; at + 8 <= source.length; at += 8 + source.readUInt32BE(at + 4)) chunkTags.add(at);
  return { count: tags.length, inside: tags.filter((at) => !chunkTags.has(at)) };
}

function inspected(page, file) {
  return page.$eval(`#results > li[data-file="${file}"]`, (row) => {
    const box = row.querySelector('[data-inspector]');
    return {
      ...box.dataset,
      chunks: Array.from(box.querySelectorAll('[data-chunk]'), (c) => ({ ...c.dataset })),
      offsets: Array.from(box.querySelectorAll('[data-rewrite-offset]'), (r) => Number(r.dataset.rewriteOffset)),
      words: box.textContent,
      drawn: row.querySelector('canvas').dataset.notes,
      notes: Array.from(row.querySelectorAll('[data-note]'), (n) => n.textContent).join(' '),
      caption: row.querySelector('figcaption')?.textContent,
    };
  });
}

let paths;
let mido;

test('the inspector tells what mido reads, and where the conversion rewrote inside a track', async () => {
  paths = writeInputs(suite.dir, songs);
  await convertFiles(suite.page, paths);
  const converted = paths.slice(0, MIDO_SONGS).map((path, k) => {
    const out = join(suite.dir, `${songs[k][0]}.mid`);
    writeFileSync(out, native(path, suite.dir).bytes);
    return out;
  });
  mido = midoFacts(converted);
  for (const [k, [file, source]] of songs.slice(0, MIDO_SONGS).entries()) {
    const seen = await inspected(suite.page, file);
    const want = mido[k];
    assert.equal(Number(seen.format), want.format, `${file}: format`);
    assert.equal(Number(seen.division), want.division, `${file}: division`);
    assert.equal(Number(seen.tracks), want.tracks.length, `${file}: tracks`);
    assert.deepEqual(seen.chunks.map((c) => ({ name: c.name, notes: Number(c.notes) })), want.tracks, file);
    assert.ok(Math.abs(Number(seen.seconds) - want.seconds) < 0.01, `${file}: ${seen.seconds} s, mido ${want.seconds}`);
    assert.ok(Math.abs(Number(seen.tempo) - want.tempo) < 0.05, `${file}: tempo ${seen.tempo}, mido ${want.tempo}`);
    assert.equal(seen.timeSignature, want.timeSignature, `${file}: time signature`);
    const rewrites = rewritesInside(source);
    assert.equal(Number(seen.rewrites), rewrites.count, `${file}: rewrites`);
    assert.equal(Number(seen.rewritesInside), rewrites.inside.length, `${file}: rewrites inside`);
    assert.deepEqual(seen.offsets, rewrites.inside, `${file}: offsets`);
  }
  const text = await inspected(suite.page, 'text-abrk.qel');
  assert.deepEqual(text.chunks.map((c) => c.instrument), ['', 'Acoustic Guitar (steel)', 'Drums']);
  assert.equal(text.key, 'E♭ major');
  assert.match(text.words, /in track 1 \(“Intro”\): MIDI software will read MTrk there/);
  assert.match(text.words, /in track 2 \(“Café”\): MIDI software will read MTrk there/);
  assert.match((await inspected(suite.page, 'drum-hits.qel')).words, /every rewrite was a chunk's tag/);
});

test('drum hits with no note-off are drawn', async () => {
  const drums = await inspected(suite.page, 'drum-hits.qel');
  assert.equal(drums.drawn, '8');
  assert.equal(drums.chunks[0].instrument, 'Drums', 'drums on channel 10 with no program change');
  assert.equal(drums.chunks[0].channels, '10');
});

test('a song cut short in its last track is drawn, played, and said to be cut short', async () => {
  const cut = await inspected(suite.page, 'cut-short.qel');
  assert.match(cut.notes, /The file is cut short: after 2 tracks, a chunk of \d+ bytes has only \d+ bytes/);
  assert.equal(cut.tracks, '3');
  // The first two tracks' notes, and the drums' hits before the cut.
  assert.ok(Number(cut.drawn) > 10, `${cut.drawn} notes drawn`);
  assert.ok(await suite.page.isVisible('#results > li[data-file="cut-short.qel"] .player button.play'));
});

test('tempo events in every track: the length shown, the position and the seek follow mido\'s times', async () => {
  const page = suite.page;
  const length = mido[1].seconds;
  const item = page.locator('#results > li[data-file="tempo-every-track.qel"]');
  const clock = (s) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
  assert.equal(await item.locator('[data-time]').textContent(), `0:00 / ${clock(length)}`);
  assert.ok(Math.abs(Number(await item.getByLabel('Position').getAttribute('max')) - length) < 0.01);
  // Sought to a second before the end, it plays on to the end, the
  // position moving all the while.
  await item.getByLabel('Position').fill(String(length - 1));
  await page.evaluate(() => {
    const box = document.querySelector('[data-file="tempo-every-track.qel"] .player');
    window.furthest = 0;
    new MutationObserver(() => {
      window.furthest = Math.max(window.furthest, Number(box.dataset.position));
    }).observe(box, { attributes: true, attributeFilter: ['data-position'] });
  });
  await item.getByRole('button', { name: 'Play tempo-every-track.mid' }).click();
  await page.waitForFunction(() => document.querySelector('[data-file="tempo-every-track.qel"] .player')
    .dataset.state === 'playing');
  const started = Number(await item.locator('.player').getAttribute('data-position'));
  assert.ok(started >= length - 1 - 0.05 && started < length - 0.5, `started at ${started}`);
  await page.waitForFunction(() => document.querySelector('[data-file="tempo-every-track.qel"] .player')
    .dataset.state === 'stopped', null, { timeout: 30000 });
  const furthest = await page.evaluate(() => window.furthest);
  assert.ok(furthest > length - 0.2, `the position stopped at ${furthest} of ${length}`);
});

// Guards against "1 notes in 1 tracks": counts of one in the singular.
test('a song of one note in one track says both in the singular', async () => {
  const one = await inspected(suite.page, 'one-note.qel');
  assert.match(one.caption, /^Piano roll: 1 note in 1 track over /);
  assert.match(one.words, /\b1 note\b/);
  assert.doesNotMatch(`${one.caption} ${one.words}`, /\b1 (notes|tracks)\b/);
});
