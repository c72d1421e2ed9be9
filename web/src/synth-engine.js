// The General MIDI synthesizer: spessasynth's synthesizer in an
// AudioWorklet and its sequencer, with the sound bank shipped beside the
// page. This module is loaded only when a song is first played, so that
// the page itself stays small; the bank is fetched then too.
import { Sequencer, WorkletSynthesizer } from 'spessasynth_lib';
// The processor is served from the page's own folder: a worklet made from
// a blob: address would need a looser Content-Security-Policy.
import processorUrl from 'spessasynth_lib/dist/spessasynth_processor.min.js?url';
import { failed, fetchBank } from './bank.js';
import { unpackMidi } from './midi-pack.js';
import { muteParts, partsOf, withoutNotes } from './song-mutes.js';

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
      const refused = failed('the synthesizer could not read the song', error);
      // The song, not the browser, is why the simple synthesizer plays.
      refused.song = true;
      reject(refused);
    });
  });
}

// Sets up the synthesizer on the context, which the caller has created in
// the click handler; its sound goes to output.
export async function startEngine(context, output) {
  await step('its audio worklet could not be loaded', () => context.audioWorklet.addModule(processorUrl));
  const synth = new WorkletSynthesizer(context);
  synth.connect(output);
  const bank = await fetchBank();
  // addSoundBank takes the buffer over (it is detached), so no copy of it
  // is kept here.
  await step('the sound bank could not be read', async () => {
    await synth.soundBankManager.addSoundBank(bank, 'gm');
    await synth.isReady;
  });
  // The piano roll starts at time 0, so the player does too.
  const sequencer = new Sequencer(synth, { skipToFirstNoteOn: false });
  sequencer.loopCount = 0;
  let loaded = null;
  let ended = () => {};
  sequencer.eventHandler.addEvent('songEnded', 'qel2mid', () => ended());
  // A seek is answered by the worklet later: until it tells the time that
  // was asked for, the time read is the one asked for, not the old one.
  let target = null;
  sequencer.eventHandler.addEvent('timeChange', 'qel2mid', (time) => {
    if (target !== null && Math.abs(time - early(target)) < 0.02) target = null;
  });
  // A note that starts exactly at the sought time would be skipped, so
  // the sequencer is sent a few milliseconds earlier.
  const early = (seconds) => Math.max(0, seconds - 0.005);
  let unanswered = 0;
  const seekNow = (seconds) => {
    target = seconds;
    sequencer.currentTime = early(seconds);
    // A worklet that never answers does not freeze the time shown.
    clearTimeout(unanswered);
    unanswered = setTimeout(() => {
      if (target === seconds) target = null;
    }, 2000);
  };
  // Mutes that reload the song run one after another; a seek asked for
  // meanwhile is made once the last is done.
  let queue = Promise.resolve();
  let pending = 0;
  let wanted = null;
  const now = () => (target !== null ? target : sequencer.currentHighResolutionTime);

  // What api.prepare below does, one call at a time.
  async function load(song, muted, from) {
    const { silent, partly } = muteParts(song.parts, muted);
    const version = partly.map((p) => `${p.track} ${p.channel}`).sort().join(',');
    const reload = loaded !== song || song.version !== version;
    if (reload) {
      sequencer.pause();
      const changed = songLoaded(sequencer);
      sequencer.loadNewSongList([partly.length === 0 ? song.midi : withoutNotes(song.midi, partly)]);
      await changed;
      loaded = song;
      song.version = version;
    }
    synth.midiChannels.forEach((channel, c) => channel.setSystemParameter('isMuted', silent.has(c)));
    if (from !== null) seekNow(from);
    return reload;
  }
  let preparing = Promise.resolve();

  const api = {
    // The song handle for the song worker's parsed song, as midi-pack.js
    // packs it; tracks are the file's tracks, each with the synthesizer
    // channels it plays on.
    song(packed, tracks) {
      // The sequencer takes no song that lasts no time, and says nothing.
      if (!(packed.meta.duration > 0)) throw failed('the song lasts no time');
      return { midi: unpackMidi(packed), parts: partsOf(tracks), version: null };
    },
    // Makes song the sequencer's, with the given file tracks muted,
    // paused at from seconds (or where it is, for null). Loads it only
    // when it, or the tracks whose notes are taken out, changed since.
    // Answers whether it loaded the song.
    prepare(song, muted, from) {
      // One after another: two loads at once would each take the other's
      // answer from the worklet.
      const run = preparing.then(() => load(song, muted, from));
      preparing = run.catch(() => {});
      return run;
    },
    // Applies the set of muted tracks as it is now, playing or paused. A
    // song given to the sequencer again goes on where it was, or where a
    // seek made meanwhile asked.
    mute(song, muted) {
      pending += 1;
      const run = async () => {
        const playing = !sequencer.paused;
        const at = now();
        target = at;
        const reloaded = await api.prepare(song, muted, null);
        const to = wanted !== null ? wanted : at;
        wanted = null;
        if (reloaded) {
          seekNow(to);
          if (playing) sequencer.play();
        } else if (to !== at) {
          seekNow(to);
        } else {
          target = null;
        }
      };
      queue = queue.then(run).finally(() => {
        pending -= 1;
      });
      return queue;
    },
    play() {
      sequencer.play();
    },
    pause() {
      sequencer.pause();
    },
    // Silences every voice at once, reverb and all sustained notes.
    silence() {
      sequencer.pause();
      synth.stopAll(true);
    },
    seek(seconds) {
      if (pending > 0) {
        wanted = seconds;
        target = seconds;
      } else {
        seekNow(seconds);
      }
    },
    // The song's time, as the player shows it.
    time: now,
    voices: () => synth.voiceCount,
    onEnded(callback) {
      ended = callback;
    },
  };
  return api;
}
