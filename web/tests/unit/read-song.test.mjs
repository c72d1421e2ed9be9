// The page's song reader, on its own in node: each rule's song read as the
// page reads it, and the clean file that the synthesizer is handed read
// back by the synthesizer's own parser, which must keep every track, every
// note and the length.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BasicMIDI } from 'spessasynth_core';
import { withoutNotes } from '../../src/song/packed-song.js';
import { readMidi } from '../../src/song/read-song.js';
import { probeSong } from '../probe.mjs';
import { vlq } from '../inputs.mjs';
import { RULES, songBytes } from '../song-rules.mjs';

const close = (a, b) => Math.abs(a - b) < 0.0005;

function synthesizerReading(midi) {
  const parsed = BasicMIDI.fromArrayBuffer(midi.bytes.buffer.slice(0, midi.bytes.length));
  const notes = parsed.tracks.reduce((sum, t) => sum + t.events.filter((e) => (e.statusByte & 0xf0) === 0x90 &&
    e.data[1] > 0).length, 0);
  return { tracks: parsed.tracks.length, notes, seconds: parsed.duration };
}

for (const rule of RULES) {
  test(`${rule.file}: ${rule.why}`, () => {
    const read = readMidi(songBytes(rule.song));
    if (rule.playable === false) {
      assert.equal(read.playable, false);
      assert.match(read.reason, rule.reason);
      return;
    }
    assert.equal(read.playable, true, read.reason);
    const { facts } = read;
    if (rule.seconds !== undefined) assert.ok(close(read.seconds, rule.seconds), `${read.seconds} s, not ${rule.seconds}`);
    assert.equal(read.notes.count, rule.notes);
    if (rule.tempo !== undefined) assert.ok(close(facts.tempo, rule.tempo), `tempo ${facts.tempo}`);
    assert.equal(facts.key, rule.key ?? null);
    assert.equal(facts.timeSignature, rule.timeSignature ?? '4/4');
    assert.deepEqual(facts.tracks.map((t) => ({ name: t.name, notes: t.notes, instrument: t.instrument,
      channels: t.channels.map((c) => c + 1).join(' ') })), rule.tracks);
    assert.equal(facts.tracks.filter((t) => t.stop !== null).length, rule.stopped ?? 0, 'tracks stopped short');
    if (rule.others) assert.deepEqual(facts.tracks[0].others, rule.others);
    for (const value of [read.seconds, ...read.notes.time, ...read.notes.duration]) {
      assert.ok(Number.isFinite(value) && value >= 0, `a time of ${value}`);
    }
    const heard = synthesizerReading(read.midi);
    // Format 2 reaches the synthesizer as one track, its tracks one after
    // another.
    assert.equal(heard.tracks, rule.song.format === 2 ? 1 : rule.tracks.length, 'the synthesizer dropped a track');
    assert.equal(heard.notes, rule.notes, 'the synthesizer hears other notes');
    if (rule.seconds !== undefined) assert.ok(close(heard.seconds, read.seconds), `the synthesizer plays ${heard.seconds} s`);
  });
}

// Guards against a mute that stepped over a meta event's length wrongly
// and silenced nothing: in the player's probe song, Harmony shares the
// clarinet's channel, and muting it takes its note out and no other.
test('a muted track\'s notes on a shared channel are taken out of the clean file, and no other', () => {
  const bytes = Buffer.from(probeSong().toString('latin1').replaceAll('ABrk', 'MTrk').replace('ABhd', 'MThd'), 'latin1');
  const read = readMidi(bytes);
  const names = read.facts.tracks.map((t) => t.name);
  const counts = (r) => Object.fromEntries(r.facts.tracks.map((t, k) => [names[k], t.notes]));
  const harmony = names.indexOf('Harmony');
  const again = readMidi(withoutNotes(read.midi, [{ track: harmony, channel: 1 }], read.facts.tracks));
  assert.deepEqual(counts(again), { ...counts(read), Harmony: 0 });
});

// Guards against Play on a song of 20,000 tracks taking 4.8 s in the
// synthesizer's merging of its tracks: past 512 tracks, all but the first
// 256 with notes (the legend's, which have mutes) reach it as one track,
// in time order, every note and the length kept.
test('a song of many tracks reaches the synthesizer as the legend\'s tracks and one merged track', () => {
  const track = (k) => [...vlq(k * 7), 0x90 | (k % 16), 40 + (k % 40), 90, ...vlq(100), 0x80 | (k % 16), 40 + (k % 40), 0,
    0, 0xff, 0x2f, 0];
  const read = readMidi(songBytes({ tracks: Array.from({ length: 600 }, (_, k) => track(k)) }));
  assert.equal(read.notes.count, 600);
  assert.equal(read.midi.tracks.filter((t) => t !== null).length, 256);
  const again = readMidi(read.midi.bytes);
  assert.equal(again.facts.tracks.length, 257);
  assert.equal(again.notes.count, 600);
  assert.ok(close(again.seconds, read.seconds));
  // In time order: the merged track's notes start 7 ticks apart.
  const merged = [...again.notes.time].filter((_, k) => again.notes.track[k] === 256);
  assert.deepEqual(merged, [...merged].sort((a, b) => a - b));
  const heard = synthesizerReading(read.midi);
  assert.deepEqual([heard.tracks, heard.notes], [257, 600]);
  assert.ok(close(heard.seconds, read.seconds));
});

// A song past its budget is not read further: past its notes or its tempo
// changes at once, past its time or events at the next look (every 65,536
// events).
test('a song past its budget of notes or time is too large to read here', () => {
  const many = songBytes({ format: 0, tracks: [[...Array.from({ length: 70000 }, () => [0, 0x90, 60, 90]).flat(),
    0, 0xff, 0x2f, 0]] });
  assert.throws(() => readMidi(many, { notes: 69999 }), (error) => error.tooLarge === true);
  let clock = 0;
  const now = () => {
    clock += 6000;
    return clock;
  };
  assert.throws(() => readMidi(many, { ms: 10000, now }), (error) => error.tooLarge === true);
  assert.throws(() => readMidi(many, { events: 60000 }), (error) => error.tooLarge === true);
  const tempos = songBytes({ format: 0, tracks: [[...Array.from({ length: 1001 }, () => [0, 0xff, 0x51, 3, 7, 0xa1, 0x20])
    .flat(), 0, 0xff, 0x2f, 0]] });
  assert.throws(() => readMidi(tempos, { changes: 1000 }), (error) => error.tooLarge === true);
  assert.equal(readMidi(many, { notes: 70000 }).notes.count, 70000);
});

// Guards against a clean file that grew with the square of its tracks: in
// format 2, each track once started with a delta time of every track
// before it, written as one filler event per 2^28 ticks.
test('format 2 tracks of long delta times give a clean file that grows with the song', () => {
  const long = [0x8f, 0xff, 0xff, 0x7f, 0x90, 60, 90, 0, 0xff, 0x2f, 0];
  const bytes = songBytes({ format: 2, tracks: Array.from({ length: 3000 }, () => long) });
  const read = readMidi(bytes);
  assert.equal(read.notes.count, 3000);
  assert.ok(read.midi.bytes.length < 4 * bytes.length, `${read.midi.bytes.length} bytes from ${bytes.length}`);
  const again = readMidi(read.midi.bytes);
  assert.equal(again.notes.count, 3000);
  assert.ok(Math.abs(again.seconds - read.seconds) <= 1e-9 * read.seconds);
});
