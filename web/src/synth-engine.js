// The General MIDI synthesizer: spessasynth's synthesizer in an
// AudioWorklet and its sequencer, with the sound bank shipped beside the
// page. This module is loaded only when a song is first played, so that
// the page itself stays small; the bank is fetched then too.
import { BasicMIDI } from 'spessasynth_core';
import { Sequencer, WorkletSynthesizer } from 'spessasynth_lib';
// The processor is served from the page's own folder: a worklet made from
// a blob: address would need a looser Content-Security-Policy.
import processorUrl from 'spessasynth_lib/dist/spessasynth_processor.min.js?url';

export const BANK_PATH = 'sounds/TimGM6mb.sf2';

async function fetchBank() {
  const response = await fetch(new URL(BANK_PATH, document.baseURI));
  if (!response.ok) throw new Error(`the sound bank could not be loaded (HTTP ${response.status})`);
  return response.arrayBuffer();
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
      reject(new Error(`the synthesizer could not read the song: ${error && error.message ? error.message : error}`));
    });
  });
}

// Which channels each track plays notes on, in the synthesizer's own
// numbering (a file with MIDI ports uses more than sixteen).
function noteChannels(midi) {
  return midi.tracks.map((track) => {
    const offset = midi.portChannelOffsetMap[track.port] || 0;
    const channels = new Set();
    for (const event of track.events) {
      if ((event.statusByte & 0xf0) === 0x90 && event.data[1] > 0) channels.add((event.statusByte & 0x0f) + offset);
    }
    return channels;
  });
}

// A copy of the song in which the given tracks' notes start as note-offs,
// so that they stay silent while every controller, program and tempo
// change still takes effect.
function withoutNotes(midi, tracks) {
  const copy = BasicMIDI.copyFrom(midi);
  for (const index of tracks) {
    for (const event of copy.tracks[index].events) {
      if ((event.statusByte & 0xf0) === 0x90 && event.data[1] > 0) {
        event.data = Uint8Array.of(event.data[0], 0);
      }
    }
  }
  return copy;
}

// Sets up the synthesizer on the context, which the caller has created in
// the click handler; its sound goes to output.
export async function startEngine(context, output) {
  await context.audioWorklet.addModule(processorUrl);
  const synth = new WorkletSynthesizer(context);
  synth.connect(output);
  const bank = await fetchBank();
  // addSoundBank takes the buffer over (it is detached), so no copy of it
  // is kept here.
  await synth.soundBankManager.addSoundBank(bank, 'gm');
  await synth.isReady;
  // The piano roll starts at time 0, so the player does too.
  const sequencer = new Sequencer(synth, { skipToFirstNoteOn: false });
  sequencer.loopCount = 0;
  let loaded = null;
  let ended = () => {};
  let seeked = () => {};
  sequencer.eventHandler.addEvent('songEnded', 'qel2mid', () => ended());
  sequencer.eventHandler.addEvent('timeChange', 'qel2mid', (time) => seeked(time));

  return {
    // Parses a converted file once, for the song handle below.
    song(bytes) {
      const midi = BasicMIDI.fromArrayBuffer(bytes);
      return { midi, channels: noteChannels(midi), duration: midi.duration, version: null };
    },
    // Makes song the sequencer's, with the given tracks muted, paused at
    // from seconds. Loads it only when it or its partly muted tracks
    // changed since the last call.
    async prepare(song, muted, from) {
      // A channel whose every note comes from muted tracks is muted in the
      // synthesizer; a muted track that shares a channel with one still
      // heard has its notes taken out of the song instead.
      const heard = new Set();
      song.channels.forEach((channels, track) => {
        if (!muted.has(track)) for (const c of channels) heard.add(c);
      });
      const partly = [...muted].filter((track) => [...song.channels[track]].some((c) => heard.has(c))).sort();
      const version = partly.join(',');
      if (loaded !== song || song.version !== version) {
        sequencer.pause();
        const changed = songLoaded(sequencer);
        sequencer.loadNewSongList([partly.length === 0 ? song.midi : withoutNotes(song.midi, partly)]);
        await changed;
        loaded = song;
        song.version = version;
      }
      const silent = new Set();
      song.channels.forEach((channels, track) => {
        if (muted.has(track)) for (const c of channels) if (!heard.has(c)) silent.add(c);
      });
      synth.midiChannels.forEach((channel, c) => channel.setSystemParameter('isMuted', silent.has(c)));
      if (from !== null) this.seek(from);
    },
    // Applies a new set of muted tracks while playing or paused.
    async mute(song, muted) {
      const playing = !sequencer.paused;
      const at = sequencer.currentTime;
      const before = song.version;
      await this.prepare(song, muted, null);
      if (song.version !== before) {
        this.seek(at);
        if (playing) sequencer.play();
      }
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
    // A note that starts exactly at the sought time would be skipped, so
    // the sequencer is sent a few milliseconds earlier.
    seek(seconds) {
      sequencer.currentTime = Math.max(0, seconds - 0.005);
    },
    time: () => sequencer.currentHighResolutionTime,
    voices: () => synth.voiceCount,
    onEnded(callback) {
      ended = callback;
    },
    onSeeked(callback) {
      seeked = callback;
    },
  };
}
