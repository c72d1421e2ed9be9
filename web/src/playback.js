// What plays behind each result row's controls: play, pause, stop, seek
// and mute a converted song, with the General MIDI synthesizer where the
// browser can run it and the page's simple synthesizer where it cannot.
// One audio context serves the whole page, and only one song plays at a
// time.
import { playNotes } from './synth.js';

// Stop and pause fade out over this long, so that the sound ends without
// a click and no reverb tail is left ringing.
const FADE_SECONDS = 0.02;
// Then the synthesizer runs silent this long before the context is
// suspended: its reverb keeps the last sound in buffers of its own, which
// a suspended context would keep too and play at the start of the next
// song (measured: −73 dBFS half a second into it).
const SUSPEND_AFTER_MS = 1500;
// A song that ends by itself rings out for this long before the context
// is suspended.
const TAIL_MS = 2000;

let context = null;
let output = null;
let engine = null;
let current = null;
// The newest song given a player, played by the page's play key when no
// song has been played yet.
let newestSong = null;

// Why the General MIDI synthesizer cannot run in this page, or null.
function unsupported(audio) {
  if (!window.isSecureContext) {
    return 'this page is not in a secure context (it is served over plain http from another ' +
      'machine), where the browser offers no audio worklet';
  }
  if (!audio.audioWorklet || typeof AudioWorkletNode !== 'function') {
    return 'this browser offers no audio worklet';
  }
  return null;
}

// What the row says of a failure: the page's own words where the
// synthesizer gave some (error.words), else the words given here; a
// script's or a library's own text is never shown, only kept (detailOf)
// for whoever looks into the page.
function wordsOf(error, otherwise) {
  return (error && error.words) || otherwise;
}

function detailOf(error) {
  if (error && error.detail) return error.detail;
  return error && error.words ? null : String(error && error.message ? error.message : error);
}

// The context must be made, or resumed, while the click is being handled,
// before anything is awaited: browsers let audio start only then. Its
// output stays as the last fade left it until the song starts (loud).
function audioContext() {
  if (context === null) {
    context = new AudioContext();
    output = context.createGain();
    output.connect(context.destination);
  }
  if (context.state !== 'running') context.resume().catch(() => {});
  return context;
}

// The output back at full level, once whatever an earlier song left
// sounding has been silenced: a fade only turned it down.
function loud() {
  const now = context.currentTime;
  output.gain.cancelScheduledValues(now);
  output.gain.setValueAtTime(1, now);
}

// The synthesizer, set up once for the page; a failure is kept only for
// the play that met it, so that the next one tries again.
function synthesizer(audio) {
  if (engine === null) {
    const reason = unsupported(audio);
    engine = reason
      ? Promise.resolve({ reason })
      : import('./synth-engine.js')
          .then((module) => module.startEngine(audio, output))
          .then((api) => {
            api.onEnded(() => current?.ended());
            return { api };
          })
          .catch((error) => {
            engine = null;
            return { reason: wordsOf(error, 'the synthesizer could not start'), detail: detailOf(error) };
          });
  }
  return engine;
}

// Fades the page's sound out; then stops the voices of the player that
// asked (own) and, unless a song has started again in between, silences
// the synthesizer (idle) and suspends the context, so that nothing keeps
// using the processor.
let fadeGeneration = 0;
function fadeOut(own, idle) {
  const now = context.currentTime;
  output.gain.cancelScheduledValues(now);
  output.gain.setValueAtTime(output.gain.value, now);
  output.gain.linearRampToValueAtTime(0, now + FADE_SECONDS);
  suspendLater(own, idle, SUSPEND_AFTER_MS);
}

// What the last fade left to stop once it is silent: the simple
// synthesizer's voices, which a song started sooner must not bring back.
let leftover = () => {};

function suspendLater(own, idle, delay) {
  fadeGeneration += 1;
  const mine = fadeGeneration;
  leftover = own;
  setTimeout(() => {
    own();
    if (mine !== fadeGeneration || current?.state === 'playing' || current?.state === 'loading') return;
    idle();
    context.suspend().catch(() => {});
  }, delay);
}

// A song starting cancels the suspension that an earlier fade planned,
// and stops at once what that fade left.
function keepFading() {
  fadeGeneration += 1;
  const stopNow = leftover;
  leftover = () => {};
  stopNow();
}

// Where a letter is typed or picks an option, the play key is that
// letter, not the page's.
const TYPED_IN = 'input:not([type=range]):not([type=checkbox]):not([type=file]), select, textarea, [contenteditable]';

// The page's keys, wherever the focus is: Escape stops the song, K plays
// or pauses the current one (the one last played, else the newest).
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && current && current.state !== 'stopped') current.stop();
  if (event.key !== 'k' && event.key !== 'K') return;
  if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
  if (event.target instanceof Element && event.target.closest(TYPED_IN)) return;
  const song = current || newestSong;
  if (!song) return;
  event.preventDefault();
  if (song.state === 'playing' || song.state === 'loading') song.pause();
  else song.play();
});

// Playback of one converted song: song gives the notes and length that
// the piano roll drew (for the simple synthesizer and the time display),
// midi, the song worker's parsed song, and tracks, the file's tracks. onChange is called whenever the state, the
// engine or the fallback reason changes.
export function createPlayback(song, onChange = () => {}) {
  const muted = new Set();
  let handle = null; // the synthesizer's parsed song
  let simple = null; // the simple synthesizer's running notes
  let mutes = 0; // changes to muted, so that a start can tell it missed one
  let attempt = 0; // each Play's number, so that only the latest one starts

  const player = {
    state: 'stopped', // or 'loading', 'playing', 'paused'
    engine: null, // 'synthesizer' or 'simple', once played
    fallback: null, // why the simple synthesizer plays, if it does
    at: 0, // where playback starts or was paused, in seconds
    duration: song.seconds,
    error: null,
    detail: null, // a script's own text behind error or fallback, never shown

    // Seconds into the song, for the cursor and the time display.
    position() {
      if (player.state !== 'playing') return player.at;
      if (simple) return Math.min(simple.position(), player.duration);
      if (handle) return Math.min(Math.max(0, handle.api.time()), player.duration);
      return player.at;
    },

    voices() {
      if (handle) return handle.api.voices();
      return simple ? simple.scheduled() : 0;
    },

    // Call from the click handler itself: the audio context is made there.
    play() {
      if (player.state === 'playing' || player.state === 'loading') return;
      if (current && current !== player) {
        current.stop();
        // Its song is no longer the synthesizer's: its parsed copy goes.
        current.release();
      }
      current = player;
      keepFading();
      attempt += 1;
      const audio = audioContext();
      set('loading');
      start(audio, attempt).catch((error) => {
        player.error = 'The song could not be played here. Download the MIDI file to hear it in a MIDI player.';
        player.detail = detailOf(error);
        player.stop();
      });
    },

    pause() {
      if (player.state !== 'playing' && player.state !== 'loading') return;
      player.at = player.position();
      set('paused');
      halt();
    },

    stop() {
      if (player.state === 'stopped') return;
      player.at = 0;
      set('stopped');
      halt();
    },

    // Moves to seconds; playing goes on from there.
    seek(seconds) {
      const to = Math.min(Math.max(0, seconds), player.duration);
      if (player.state !== 'playing') {
        player.at = to;
        onChange(player);
        return;
      }
      if (simple) {
        simple.stop();
        startSimple(context, to);
      } else if (handle) {
        handle.api.seek(to);
      }
      onChange(player);
    },

    setMuted(track, on) {
      if (on) muted.add(track);
      else muted.delete(track);
      mutes += 1;
      if (player.state !== 'playing') return;
      if (simple) {
        const at = player.position();
        simple.stop();
        startSimple(context, at);
      } else if (handle) {
        handle.api.mute(handle.song, muted).catch(() => {});
      }
    },

    release() {
      handle = null;
    },

    // Its row is gone: the page's keys no longer reach it.
    forget() {
      if (current === player) current = null;
      if (newestSong === player) newestSong = null;
    },
    mutedTracks: () => [...muted],

    // The synthesizer reached the song's end.
    ended() {
      if (player.state !== 'playing' || !handle) return;
      player.at = 0;
      set('stopped');
      suspendLater(() => {}, () => handle?.api.silence(), TAIL_MS);
    },
  };

  function set(state) {
    player.state = state;
    onChange(player);
  }

  function halt() {
    const was = simple;
    simple = null;
    // The sequencer stops at once (its notes then fade with the rest).
    if (handle) handle.api.pause();
    if (context === null) return;
    fadeOut(
      () => was?.stop(),
      () => handle?.api.silence(),
    );
  }

  function startSimple(audio, from) {
    const notes = playNotes(song.notes, () => {
      if (simple !== notes) return;
      simple = null;
      player.at = 0;
      if (player.state !== 'playing') return;
      set('stopped');
      suspendLater(() => {}, () => {}, TAIL_MS);
    }, { context: audio, destination: output, from, muted });
    simple = notes;
  }

  async function start(audio, mine) {
    // A later Play, or a Pause or Stop, makes this start stale.
    const stale = () => current !== player || player.state !== 'loading' || mine !== attempt;
    const { api, reason, detail } = await synthesizer(audio);
    if (stale()) return;
    if (api) {
      // The voices of what played before, faded out but still sounding in
      // their release, would be heard again once the output is back at
      // full level.
      api.silence();
      try {
        if (!handle) handle = { api, song: api.song(song.midi, song.tracks) };
        if (stale()) return;
        const from = player.at;
        const mutesBefore = mutes;
        await api.prepare(handle.song, muted, from);
        if (stale()) return;
        // The slider or a checkbox may have moved while the song loaded.
        if (mutes !== mutesBefore || player.at !== from) {
          if (mutes !== mutesBefore) await api.prepare(handle.song, muted, null);
          api.seek(player.at);
        }
        if (stale()) return;
        player.engine = 'synthesizer';
        player.fallback = null;
        player.error = null;
        player.detail = null;
        loud();
        api.play();
        set('playing');
        return;
      } catch (error) {
        handle = null;
        player.fallback = wordsOf(error, 'the synthesizer could not play this song');
        player.songRefused = Boolean(error && error.song);
        player.detail = detailOf(error);
      }
    } else {
      player.fallback = reason;
      player.detail = detail || null;
    }
    player.engine = 'simple';
    loud();
    startSimple(audio, player.at);
    set('playing');
  }

  newestSong = player;
  return player;
}
