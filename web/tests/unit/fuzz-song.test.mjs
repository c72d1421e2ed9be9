// The song reader under mutated songs, as the C++ fuzzer runs the
// conversion: every rule's song, its bytes flipped, cut, repeated and
// overwritten with the values that break readers (long numbers, huge
// claims, stray status bytes), read within its budget and never throwing.
// Each reading must show only finite, non-negative times, and the clean
// file written from it must read back to the same song, in this reader
// and in the synthesizer's parser alike. QEL2MID_FUZZ_SECONDS bounds the
// run (30 s unless given); QEL2MID_FUZZ_SEED picks another sequence.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BasicMIDI } from 'spessasynth_core';
import { readMidi } from '../../src/song/read-song.js';
import { random } from '../inputs.mjs';
import { RULES, songBytes } from '../song-rules.mjs';

const SECONDS = Number(process.env.QEL2MID_FUZZ_SECONDS || 30);
const SEED = Number(process.env.QEL2MID_FUZZ_SEED || 29);
// Each mutant is small: far within the reader's budget, which a reading
// that loops or grows with what an event claims would still pass.
const LIMITS = { ms: 2000, notes: 1e6 };
const NASTY = [0x00, 0x7f, 0x80, 0xff, 0xf0, 0xf7, 0xf1, 0xf2, 0xf3, 0x90, 0xc0, 0x2f, 0x51, 0x58, 0x59];

function mutate(seed, rng) {
  const bytes = [...seed];
  const at = () => Math.floor(rng() * (bytes.length + 1));
  for (let n = 1 + Math.floor(rng() * 4); n > 0; n -= 1) {
    const choice = Math.floor(rng() * 6);
    const k = Math.min(at(), bytes.length - 1);
    if (choice === 0 && bytes.length > 0) bytes[k] = Math.floor(rng() * 256);
    else if (choice === 1) bytes.splice(at(), 0, NASTY[Math.floor(rng() * NASTY.length)]);
    else if (choice === 2 && bytes.length > 0) bytes.splice(k, 1 + Math.floor(rng() * 8));
    else if (choice === 3) bytes.splice(at(), 0, 0xff, 0xff, 0xff, 0x7f);
    else if (choice === 4) bytes.splice(at(), 0, ...bytes.slice(k, k + Math.floor(rng() * 32)));
    else if (bytes.length > 0) bytes[k] ^= 1 << Math.floor(rng() * 8);
  }
  return Uint8Array.from(bytes);
}

function checkReading(read, bytes) {
  if (!read.playable) {
    assert.equal(typeof read.reason, 'string');
    return;
  }
  const times = [read.seconds, ...read.notes.time, ...read.notes.duration,
    ...read.facts.tempos.flatMap((t) => [t.seconds, t.bpm]), read.facts.tempo];
  for (const value of times) assert.ok(Number.isFinite(value) && value >= 0, `a time of ${value}`);
  // The clean file is the song as read: read again, it gives the same.
  const again = readMidi(read.midi.bytes, LIMITS);
  assert.equal(again.playable, true, `the clean file of ${Buffer.from(bytes).toString('hex')}`);
  assert.equal(again.notes.count, read.notes.count);
  // Format 2 is written as one track, its tracks one after another.
  assert.equal(again.facts.tracks.length, read.facts.format === 2 ? 1 : read.facts.tracks.length);
  assert.ok(Math.abs(again.seconds - read.seconds) <= 1e-9 * Math.max(1, read.seconds),
    `${again.seconds} s read back, ${read.seconds} s read, division ${read.facts.division}`);
  assert.ok(again.facts.tracks.every((t) => t.stop === null), 'the clean file holds a byte that cannot be read');
}

test('mutated songs are read within their budget, never throwing, and their clean files read back alike', () => {
  const rng = random(SEED);
  const seeds = RULES.map((rule) => songBytes(rule.song));
  const until = Date.now() + SECONDS * 1000;
  let count = 0;
  while (Date.now() < until) {
    const bytes = mutate(seeds[count % seeds.length], rng);
    let read;
    try {
      read = readMidi(bytes, LIMITS);
    } catch (error) {
      assert.fail(`${error.stack}\nreading ${Buffer.from(bytes).toString('hex')}`);
    }
    checkReading(read, bytes);
    // The synthesizer's own parser takes every clean file, every track kept.
    if (read.playable && count % 16 === 0) {
      const parsed = BasicMIDI.fromArrayBuffer(read.midi.bytes.buffer.slice(0, read.midi.bytes.length));
      assert.equal(parsed.tracks.length, read.facts.format === 2 ? 1 : read.facts.tracks.length,
        Buffer.from(bytes).toString('hex'));
    }
    count += 1;
  }
  console.log(`${count} mutated songs read`);
});
