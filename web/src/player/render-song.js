// A song rendered off the page's thread, as the player sounds it: the
// player's synthesizer core, the same bank, track mix, speed and
// transposition, a second of sound at a time, faster than the song plays.
// The WAV and the compressed exports' workers both render with it.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from 'spessasynth_core';
import { applyGains, mixPlan, partsOf, shapedBytes } from './track-mix.js';

// The sequencer hands on events between blocks, as the worklet does.
const BLOCK = 128;
// After the song's last event the voices ring out until silent, for at
// most this long.
export const MAX_TAIL_SECONDS = 4;
const SILENT = 10 ** (-90 / 20);

// midi is the song worker's clean file (packed-song.js), read here by the
// synthesizer's own parser.
async function synthesizer(rate, { bank, midi, tracks, mix, speed, transpose }) {
  const synth = new SpessaSynthProcessor(rate, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(SoundBankLoader.fromArrayBuffer(bank), 'gm');
  await synth.processorInitialized;
  const { gains, scaled } = mixPlan(partsOf(tracks), mix);
  const sequencer = new SpessaSynthSequencer(synth);
  // The song starts at time 0, as the piano roll and the player do.
  sequencer.skipToFirstNoteOn = false;
  sequencer.loopCount = 0;
  const bytes = shapedBytes(midi, scaled, tracks);
  sequencer.loadNewSongList([BasicMIDI.fromArrayBuffer(bytes.buffer.slice(bytes.byteOffset,
    bytes.byteOffset + bytes.length))]);
  sequencer.playbackRate = speed;
  // The synthesizer's own key shift leaves the drum channels as they are.
  synth.setSystemParameter('keyShift', transpose);
  applyGains(synth.midiChannels, gains);
  sequencer.play();
  return { synth, sequencer };
}

const loudest = (samples, count) => {
  let peak = 0;
  for (let k = 0; k < count; k += 1) peak = Math.max(peak, Math.abs(samples[k]));
  return peak;
};

// Renders job ({ bank, midi, tracks, mix, speed, transpose, seconds }) at
// rate frames a second: the song's length at its speed, then its tail
// until silent. Calls piece(left, right, count) for each second of sound
// (the arrays are reused: copy what is kept) and progress(done, total)
// after it. Returns the frames rendered.
export async function renderSong(rate, job, piece, progress) {
  const { synth, sequencer } = await synthesizer(rate, job);
  const songFrames = Math.ceil((job.seconds / job.speed) * rate);
  const maxFrames = songFrames + MAX_TAIL_SECONDS * rate;
  const left = new Float32Array(rate);
  const right = new Float32Array(rate);
  let frames = 0;
  while (frames < maxFrames) {
    const count = Math.min(rate, maxFrames - frames);
    left.fill(0);
    right.fill(0);
    for (let done = 0; done < count; done += BLOCK) {
      sequencer.processTick();
      synth.process(left, right, done, Math.min(BLOCK, count - done));
    }
    const past = frames + count - songFrames;
    const quiet = past > 0 && Math.max(loudest(left, count), loudest(right, count)) < SILENT;
    await piece(left, right, count);
    frames += count;
    progress(Math.min(frames, songFrames), songFrames);
    if (quiet) break;
  }
  return frames;
}
