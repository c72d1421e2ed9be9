// Renders a song to a WAV file off the page's thread, with the player's
// synthesizer core, the same bank and the same muted tracks, faster than
// the song plays. The audio is written in pieces of 16-bit samples, so
// that only the file itself grows with the song's length.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from 'spessasynth_core';
import { withoutNotes } from '../song/packed-song.js';
import { muteParts, partsOf } from './song-mutes.js';
import { errorText } from '../shell/words.js';

const RATE = 44100;
// The sequencer hands on events between blocks, as the worklet does.
const BLOCK = 128;
// A piece of the file, and how often progress is told: a second of sound.
const PIECE = RATE;
// After the song's last event the voices ring out until silent, for at
// most this long.
const MAX_TAIL_SECONDS = 4;
const SILENT = 10 ** (-90 / 20);

// The 44 bytes of a 16-bit stereo PCM WAV header for frames of sound.
export function wavHeader(frames) {
  const bytes = frames * 4;
  const head = new DataView(new ArrayBuffer(44));
  const tag = (at, text) => [...text].forEach((c, k) => head.setUint8(at + k, c.charCodeAt(0)));
  tag(0, 'RIFF');
  head.setUint32(4, 36 + bytes, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  head.setUint32(16, 16, true);
  head.setUint16(20, 1, true);
  head.setUint16(22, 2, true);
  head.setUint32(24, RATE, true);
  head.setUint32(28, RATE * 4, true);
  head.setUint16(32, 4, true);
  head.setUint16(34, 16, true);
  tag(36, 'data');
  head.setUint32(40, bytes, true);
  return head.buffer;
}

// Left and right, interleaved as 16-bit samples.
function interleave(left, right, count) {
  const out = new Int16Array(count * 2);
  for (let k = 0; k < count; k += 1) {
    out[2 * k] = Math.max(-1, Math.min(1, left[k])) * 0x7fff;
    out[2 * k + 1] = Math.max(-1, Math.min(1, right[k])) * 0x7fff;
  }
  return out;
}

// midi is the song worker's clean file (packed-song.js), read here by the
// synthesizer's own parser.
async function synthesizer(bank, midi, tracks, muted) {
  const synth = new SpessaSynthProcessor(RATE, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(SoundBankLoader.fromArrayBuffer(bank), 'gm');
  await synth.processorInitialized;
  const { silent, partly } = muteParts(partsOf(tracks), new Set(muted));
  const sequencer = new SpessaSynthSequencer(synth);
  // The song starts at time 0, as the piano roll and the player do.
  sequencer.skipToFirstNoteOn = false;
  sequencer.loopCount = 0;
  const bytes = partly.length === 0 ? midi.bytes : withoutNotes(midi, partly, tracks);
  sequencer.loadNewSongList([BasicMIDI.fromArrayBuffer(bytes.buffer.slice(bytes.byteOffset,
    bytes.byteOffset + bytes.length))]);
  synth.midiChannels.forEach((channel, c) => channel.setSystemParameter('isMuted', silent.has(c)));
  sequencer.play();
  return { synth, sequencer };
}

const loudest = (samples, count) => {
  let peak = 0;
  for (let k = 0; k < count; k += 1) peak = Math.max(peak, Math.abs(samples[k]));
  return peak;
};

// Renders the song to its length, then its tail until silent; tells
// progress once a piece. Returns the WAV as a Blob.
async function render({ id, bank, midi, tracks, muted, seconds }) {
  const { synth, sequencer } = await synthesizer(bank, midi, tracks, muted);
  const songFrames = Math.ceil(seconds * RATE);
  const maxFrames = songFrames + MAX_TAIL_SECONDS * RATE;
  const left = new Float32Array(PIECE);
  const right = new Float32Array(PIECE);
  const pieces = [];
  let frames = 0;
  while (frames < maxFrames) {
    const count = Math.min(PIECE, maxFrames - frames);
    left.fill(0);
    right.fill(0);
    for (let done = 0; done < count; done += BLOCK) {
      sequencer.processTick();
      synth.process(left, right, done, Math.min(BLOCK, count - done));
    }
    const past = frames + count - songFrames;
    const quiet = past > 0 && Math.max(loudest(left, count), loudest(right, count)) < SILENT;
    pieces.push(interleave(left, right, count));
    frames += count;
    postMessage({ id, type: 'progress', done: Math.min(frames, songFrames), total: songFrames });
    if (quiet) break;
  }
  return new Blob([wavHeader(frames), ...pieces], { type: 'audio/wav' });
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    postMessage({ id, type: 'done', ok: true, blob: await render(event.data) });
  } catch (error) {
    postMessage({ id, type: 'done', ok: false, detail: errorText(error) });
  }
};
