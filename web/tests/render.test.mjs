// The player's synthesizer and the site's sound bank follow tempo
// changes, pitch bend, pan and volume as a MIDI player does: songs made
// here, converted by the native tool, rendered offline by the same
// synthesizer core the page's worklet runs, and measured to the sample.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from 'spessasynth_core';
import { native, site, workDir } from './harness.mjs';
import { measure, note, qelSong, track } from './probe.mjs';

const dir = workDir('render');
const RATE = 48000;
const BLOCK = 16;
const bank = readFileSync(join(site, 'sounds/TimGM6mb.sf2'));

// Converts a Qel song with the tool and renders it as the page would
// play it; reverb and chorus are turned off so that the levels and the
// onsets are the dry sound's.
async function render(name, tracks, seconds) {
  const source = join(dir, `${name}.qel`);
  writeFileSync(source, qelSong(tracks));
  const converted = native(source, dir);
  assert.equal(converted.status, 0, converted.messages);
  const bytes = converted.bytes;
  const midi = BasicMIDI.fromArrayBuffer(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  const synth = new SpessaSynthProcessor(RATE, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(
    SoundBankLoader.fromArrayBuffer(bank.buffer.slice(bank.byteOffset, bank.byteOffset + bank.length)), 'gm');
  await synth.processorInitialized;
  const sequencer = new SpessaSynthSequencer(synth);
  sequencer.skipToFirstNoteOn = false;
  sequencer.loadNewSongList([midi]);
  sequencer.play();
  const count = Math.ceil(RATE * seconds);
  const left = new Float32Array(count);
  const right = new Float32Array(count);
  // The sequencer hands on events between blocks. The page's worklet
  // renders 128 frames at a time (2.7 ms); blocks of 16 here time the
  // events to a third of a millisecond.
  for (let done = 0; done < count; done += BLOCK) {
    sequencer.processTick();
    synth.process(left, right, done, Math.min(BLOCK, count - done));
  }
  return { left, right };
}

const dry = (channel) => [
  { t: 0, bytes: [0xb0 | channel, 91, 0] },
  { t: 0, bytes: [0xb0 | channel, 93, 0] },
];

// The loudness of a stretch of a channel, in dBFS (root mean square).
function rms(samples, from, to) {
  let sum = 0;
  const a = Math.floor(from * RATE);
  const b = Math.floor(to * RATE);
  for (let k = a; k < b; k += 1) sum += samples[k] * samples[k];
  return 10 * Math.log10(sum / (b - a) + 1e-30);
}

// The first sample after from seconds that rises past a tenth of the
// stretch's loudest.
function onset(samples, from, to) {
  let loudest = 0;
  for (let k = Math.floor(from * RATE); k < to * RATE; k += 1) loudest = Math.max(loudest, Math.abs(samples[k]));
  for (let k = Math.floor(from * RATE); k < to * RATE; k += 1) {
    if (Math.abs(samples[k]) > loudest / 10) return k / RATE;
  }
  return null;
}

const block = (samples, at) => ({ rate: RATE, samples: Array.from(samples.subarray(at * RATE, at * RATE + 16384)) });

test('a tempo change moves the notes after it to the millisecond', async (t) => {
  // 120 beats a minute, then 60 from the fourth beat (2 s): a woodblock
  // on beats 0, 4 and 6, which fall at 0, 2 and 4 s. The song's events
  // are written at the times they fall, so the ticks carry the change.
  const hits = [0, 2, 4];
  const { left } = await render('tempo', [
    track('Tempo', [
      { t: 0, bytes: [0xff, 0x51, 3, 0x07, 0xa1, 0x20] },
      // At 2 s of 120 beats a minute: 60 beats a minute from there, so
      // the tick written for 3 s (beat 6 at the old tempo) sounds at 4 s.
      { t: 2, bytes: [0xff, 0x51, 3, 0x0f, 0x42, 0x40] },
    ]),
    track('Woodblock', [{ t: 0, bytes: [0xc0, 115] }, ...dry(0), ...note(0, 76, 0, 0.1), ...note(0, 76, 2, 2.1),
      ...note(0, 76, 3, 3.05)]),
  ], 5);
  const seen = hits.map((t) => onset(left, t - 0.1 < 0 ? 0 : t - 0.1, t + 0.2));
  const first = seen[0];
  t.diagnostic(`hits at ${seen.map((x) => (x - first).toFixed(4)).join(', ')} s`);
  assert.ok(Math.abs(seen[1] - first - 2) < 0.001, `second hit ${seen[1] - first} s after the first`);
  assert.ok(Math.abs(seen[2] - first - 4) < 0.001, `third hit ${seen[2] - first} s after the first`);
});

test('pitch bend moves the pitch by the bend range, two semitones up at the top', async (t) => {
  const { left } = await render('bend', [
    track('Organ', [{ t: 0, bytes: [0xc0, 19] }, ...dry(0), ...note(0, 69, 0, 3),
      { t: 1.5, bytes: [0xe0, 0x7f, 0x7f] }]),
  ], 3);
  // The organ's fundamental, between the fourth below and the fifth above.
  const before = measure(block(left, 0.8)).peakBetween(330, 660);
  const after = measure(block(left, 2.2)).peakBetween(330, 660);
  const up = 440 * 2 ** (2 / 12);
  t.diagnostic(`${before.toFixed(1)} Hz, bent ${after.toFixed(1)} Hz`);
  // A semitone is 6 %: within 1 % tells two semitones from one or three.
  assert.ok(Math.abs(before / 440 - 1) < 0.01, `before the bend: ${before} Hz`);
  assert.ok(Math.abs(after / up - 1) < 0.01, `bent: ${after} Hz, not ${up}`);
});

test('pan puts the sound left or right, and volume lowers it', async (t) => {
  const { left, right } = await render('pan', [
    track('Organ', [{ t: 0, bytes: [0xc0, 19] }, ...dry(0),
      { t: 0, bytes: [0xb0, 10, 0] }, ...note(0, 69, 0, 1),
      { t: 1.2, bytes: [0xb0, 10, 127] }, ...note(0, 69, 1.5, 2.5),
      { t: 2.7, bytes: [0xb0, 10, 64] }, ...note(0, 69, 3, 4),
      { t: 4.2, bytes: [0xb0, 7, 64] }, ...note(0, 69, 4.5, 5.5)]),
  ], 6);
  const hardLeft = [rms(left, 0.4, 0.9), rms(right, 0.4, 0.9)];
  const hardRight = [rms(left, 1.9, 2.4), rms(right, 1.9, 2.4)];
  t.diagnostic(`left ${hardLeft.map((x) => x.toFixed(1))} dB, right ${hardRight.map((x) => x.toFixed(1))} dB`);
  assert.ok(hardLeft[0] - hardLeft[1] > 20, `panned left: ${hardLeft} dB`);
  assert.ok(hardRight[1] - hardRight[0] > 20, `panned right: ${hardRight} dB`);
  // Volume 64 of 127 lowers it by the sound bank's own curve (the
  // SoundFont default, about 8 dB here; General MIDI's would be 12).
  const drop = rms(left, 3.4, 3.9) - rms(left, 4.9, 5.4);
  t.diagnostic(`volume 64: ${drop.toFixed(1)} dB down`);
  assert.ok(drop > 5 && drop < 16, `volume 64 lowers the sound by ${drop} dB`);
});
