// The General MIDI synthesizer: spessasynth's synthesizer in an
// AudioWorklet and its sequencer, with the sound bank shipped beside the
// page. This module is loaded only when a song is first played, so that
// the page itself stays small; the bank is fetched then too.
import { Sequencer, WorkletSynthesizer } from 'spessasynth_lib';
// The processor is served from the page's own folder: a worklet made from
// a blob: address would need a looser Content-Security-Policy.
import processorUrl from 'spessasynth_lib/dist/spessasynth_processor.min.js?url';
import { failed, fetchBank, onBankChange } from './bank.js';
import { songFile } from '../song/packed-song.js';
import { t } from '../i18n/catalogue.js';
import { applyGains, mixPlan, partsOf, scaledKey, shapedBytes } from './track-mix.js';

// Runs step, and says in words what it was for if it fails.
async function step(words, run) {
  try {
    return await run();
  } catch (error) {
    throw error && error.words ? error : failed(words, error);
  }
}

// Settles once the worklet has taken a newly given song, or refused it.
function songLoaded(sequencer) {
  const events = sequencer.eventHandler;
  return new Promise((resolve, reject) => {
    const done = () => {
      events.removeEvent('songChange', 'qel2mid-load');
      events.removeEvent('midiError', 'qel2mid-load');
    };
    events.addEvent('songChange', 'qel2mid-load', () => {
      done();
      resolve();
    });
    events.addEvent('midiError', 'qel2mid-load', (error) => {
      done();
      const refused = failed(t('synth.song-unread'), error);
      // The song, not the browser, is why the simple synthesizer plays.
      refused.song = true;
      reject(refused);
    });
  });
}

// The worklet's synthesizer on the context, with the bank loaded; its
// sound goes to output.
async function loadSynthesizer(context, output) {
  await step(t('synth.worklet-unloaded'), () => context.audioWorklet.addModule(processorUrl));
  const synth = new WorkletSynthesizer(context);
  synth.connect(output);
  const bank = await fetchBank();
  // addSoundBank takes the buffer over (it is detached), so no copy of it
  // is kept here.
  await step(t('synth.bank-unread'), async () => {
    await synth.soundBankManager.addSoundBank(bank, 'gm');
    await synth.isReady;
  });
  return synth;
}

// The song's time as the player shows it. A seek is answered by the
// worklet later: until it tells the time that was asked for, the time
// read is the one asked for (the target), not the old one.
function sequencerClock(sequencer) {
  let target = null;
  // A note that starts exactly at the sought time would be skipped, so
  // the sequencer is sent a few milliseconds earlier.
  const early = (seconds) => Math.max(0, seconds - 0.005);
  sequencer.eventHandler.addEvent('timeChange', 'qel2mid', (time) => {
    if (target !== null && Math.abs(time - early(target)) < 0.02) target = null;
  });
  let unanswered = 0;
  return {
    now: () => (target !== null ? target : sequencer.currentHighResolutionTime),
    hold(seconds) {
      target = seconds;
    },
    free() {
      target = null;
    },
    seek(seconds) {
      target = seconds;
      sequencer.currentTime = early(seconds);
      // A worklet that never answers does not freeze the time shown.
      clearTimeout(unanswered);
      unanswered = setTimeout(() => {
        if (target === seconds) target = null;
      }, 2000);
    },
  };
}

// prepare(song, mix, from): makes song the sequencer's, with the given
// track mix, paused at from seconds (or where it is, for null). Loads it
// only when it, or the notes that the mix scales, changed since, and
// answers whether it did. Calls run one after another: two loads at once
// would each take the other's answer from the worklet.
function songLoader(sequencer, synth, clock, pace) {
  let loaded = null;
  let preparing = Promise.resolve();
  async function load(song, mix, from) {
    const { gains, scaled } = mixPlan(song.parts, mix);
    const version = scaledKey(scaled);
    const reload = loaded !== song || song.version !== version;
    if (reload) {
      sequencer.pause();
      const changed = songLoaded(sequencer);
      // The worklet reads the file itself: only its bytes cross threads.
      sequencer.loadNewSongList([songFile(shapedBytes(song.midi, scaled, song.tracks), song.name)]);
      await changed;
      loaded = song;
      song.version = version;
      pace.apply();
    }
    applyGains(synth.midiChannels, gains);
    if (from !== null) clock.seek(from);
    return reload;
  }
  const prepare = (song, mix, from) => {
    const run = preparing.then(() => load(song, mix, from));
    preparing = run.catch(() => {});
    return run;
  };
  // Another bank: it is loaded between two songs' loads, and the song is
  // given to the sequencer again, so that its programs pick the new
  // bank's presets.
  prepare.swapBank = () => {
    preparing = preparing.then(async () => {
      await synth.soundBankManager.addSoundBank(await fetchBank(), 'gm');
      loaded = null;
    }).catch(() => {});
  };
  return prepare;
}

// mix(song, mix) applies the track mix as it is now, playing or paused: a song given to the sequencer again goes on where it was, or
// where a seek made meanwhile asked (seek(seconds) waits for the mixes
// that reload the song, which run one after another).
function muting(sequencer, clock, prepare) {
  let queue = Promise.resolve();
  let pending = 0;
  let wanted = null;
  async function run(song, mix) {
    const playing = !sequencer.paused;
    const at = clock.now();
    clock.hold(at);
    const reloaded = await prepare(song, mix, null);
    const to = wanted !== null ? wanted : at;
    wanted = null;
    if (reloaded) {
      clock.seek(to);
      if (playing) sequencer.play();
    } else if (to !== at) {
      clock.seek(to);
    } else {
      clock.free();
    }
  }
  return {
    mix(song, mix) {
      pending += 1;
      queue = queue.then(() => run(song, mix)).finally(() => {
        pending -= 1;
      });
      return queue;
    },
    seek(seconds) {
      if (pending === 0) {
        clock.seek(seconds);
        return;
      }
      wanted = seconds;
      clock.hold(seconds);
    },
  };
}

// Sets up the synthesizer on the context, which the caller has created in
// the click handler; its sound goes to output.
export async function startEngine(context, output) {
  const synth = await loadSynthesizer(context, output);
  // The piano roll starts at time 0, so the player does too.
  const sequencer = new Sequencer(synth, { skipToFirstNoteOn: false });
  sequencer.loopCount = 0;
  let ended = () => {};
  sequencer.eventHandler.addEvent('songEnded', 'qel2mid', () => ended());
  const clock = sequencerClock(sequencer);
  // The speed and the transposition asked for, given again to a song
  // given to the sequencer again.
  const pace = {
    speed: 1,
    transpose: 0,
    apply() {
      sequencer.playbackRate = pace.speed;
      synth.setSystemParameter('keyShift', pace.transpose);
    },
  };
  const prepare = songLoader(sequencer, synth, clock, pace);
  onBankChange(prepare.swapBank);
  const mutes = muting(sequencer, clock, prepare);
  return {
    // The song handle for a player's song: its name, the song worker's
    // clean file (midi, packed-song.js), its length and its tracks, each
    // with the synthesizer channels it plays on.
    song({ name, midi, seconds, tracks }) {
      // The sequencer takes no song that lasts no time, and says nothing.
      if (!(seconds > 0)) throw failed(t('synth.no-time'));
      return { name, midi, tracks, parts: partsOf(tracks), version: null };
    },
    prepare,
    mix: mutes.mix,
    seek: mutes.seek,
    // The tempo factor, from the song's own time on.
    speed(factor) {
      if (factor === pace.speed) return;
      pace.speed = factor;
      pace.apply();
    },
    // Semitones up or down; the synthesizer leaves the drums as they are.
    transpose(semitones) {
      if (semitones === pace.transpose) return;
      pace.transpose = semitones;
      pace.apply();
    },
    play: () => sequencer.play(),
    pause: () => sequencer.pause(),
    // Silences every voice at once, reverb and all sustained notes.
    silence() {
      sequencer.pause();
      synth.stopAll(true);
    },
    time: clock.now,
    voices: () => synth.voiceCount,
    onEnded(callback) {
      ended = callback;
    },
  };
}
