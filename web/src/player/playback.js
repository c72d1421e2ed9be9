// What plays behind each result row's controls: play, pause, stop, seek
// and mute a converted song, with the General MIDI synthesizer where the
// browser can run it and the page's simple synthesizer where it cannot.
// One audio context serves the whole page, and only one song plays at a
// time.
import {
  audioContext, fadeOut, keepFading, loud, outputNode, suspendLater, TAIL_MS, whileBusy,
} from './audio-output.js';
import { playNotes } from './synth.js';
import { errorText } from '../shell/words.js';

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
  return error && error.words ? null : errorText(error);
}

// The synthesizer, set up once for the page; a failure is kept only for
// the play that met it, so that the next one tries again.
function synthesizer(audio) {
  if (engine === null) {
    const reason = unsupported(audio);
    engine = reason
      ? Promise.resolve({ reason })
      : import('./synth-engine.js')
          .then((module) => module.startEngine(audio, outputNode()))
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

whileBusy(() => current?.state === 'playing' || current?.state === 'loading');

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

// The simple synthesizer plays the song's notes from the given time; its
// end stops the player.
function startSimple(player, inner, from) {
  const notes = playNotes(inner.song.notes, () => {
    if (inner.simple !== notes) return;
    inner.simple = null;
    player.at = 0;
    if (player.state !== 'playing') return;
    inner.set('stopped');
    suspendLater(() => {}, () => {}, TAIL_MS);
  }, { context: audioContext(), destination: outputNode(), from, muted: inner.muted });
  inner.simple = notes;
}

// Gives the synthesizer the song, muted and placed as the player asks
// now; returns false when a later Play, a Pause or a Stop made it stale.
async function prepareSynthesizer(api, player, inner, stale) {
  if (!inner.handle) inner.handle = { api, song: api.song(inner.song) };
  if (stale()) return false;
  const from = player.at;
  const mutesBefore = inner.mutes;
  await api.prepare(inner.handle.song, inner.muted, from);
  if (stale()) return false;
  // The slider or a checkbox may have moved while the song loaded.
  if (inner.mutes !== mutesBefore || player.at !== from) {
    if (inner.mutes !== mutesBefore) await api.prepare(inner.handle.song, inner.muted, null);
    api.seek(player.at);
  }
  return !stale();
}

// Starts the song with the synthesizer where it runs and takes the song,
// else with the simple synthesizer, saying why.
async function start(player, inner, mine) {
  const stale = () => current !== player || player.state !== 'loading' || mine !== inner.attempt;
  const { api, reason, detail } = await synthesizer(audioContext());
  if (stale()) return;
  if (api) {
    // The voices of what played before, faded out but still sounding in
    // their release, would be heard again once the output is back at
    // full level.
    api.silence();
    try {
      if (!(await prepareSynthesizer(api, player, inner, stale))) return;
      Object.assign(player, { engine: 'synthesizer', fallback: null, error: null, detail: null });
      loud();
      api.play();
      inner.set('playing');
      return;
    } catch (error) {
      inner.handle = null;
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
  startSimple(player, inner, player.at);
  inner.set('playing');
}

// Stops what sounds: the sequencer at once, then everything fades.
function halt(inner) {
  const was = inner.simple;
  inner.simple = null;
  if (inner.handle) inner.handle.api.pause();
  fadeOut(() => was?.stop(), () => inner.handle?.api.silence());
}

// Moves the playing song to seconds.
function seekPlaying(player, inner, to) {
  if (inner.simple) {
    inner.simple.stop();
    startSimple(player, inner, to);
  } else if (inner.handle) {
    inner.handle.api.seek(to);
  }
}

// Applies the muted tracks to the playing song.
function mutePlaying(player, inner) {
  if (inner.simple) {
    const at = player.position();
    inner.simple.stop();
    startSimple(player, inner, at);
  } else if (inner.handle) {
    inner.handle.api.mute(inner.handle.song, inner.muted).catch(() => {});
  }
}

// Where the song is, in seconds.
function positionOf(player, inner) {
  if (player.state !== 'playing') return player.at;
  if (inner.simple) return Math.min(inner.simple.position(), player.duration);
  if (inner.handle) return Math.min(Math.max(0, inner.handle.api.time()), player.duration);
  return player.at;
}

// Only one song plays at a time: the one playing stops and lets go of its
// parsed song; then this one loads and starts.
function play(player, inner) {
  if (player.state === 'playing' || player.state === 'loading') return;
  if (current && current !== player) {
    current.stop();
    current.release();
  }
  current = player;
  keepFading();
  inner.attempt += 1;
  audioContext();
  inner.set('loading');
  start(player, inner, inner.attempt).catch((error) => {
    player.error = 'The song could not be played here. Download the MIDI file to hear it in a MIDI player.';
    player.detail = detailOf(error);
    player.stop();
  });
}

// Playback of one converted song: song gives the notes and length that
// the piano roll drew (for the simple synthesizer and the time display),
// midi, the song worker's parsed song, and tracks, the file's tracks.
// onChange is called whenever the state, the engine or the fallback
// reason changes.
export function createPlayback(song, onChange = () => {}) {
  // What the player keeps to itself: the synthesizer's song handle, the
  // simple synthesizer's running notes, the muted tracks, the count of
  // their changes (so that a start can tell it missed one) and each
  // Play's number (so that only the latest one starts).
  const inner = { song, muted: new Set(), handle: null, simple: null, mutes: 0, attempt: 0 };
  const player = {
    state: 'stopped', // or 'loading', 'playing', 'paused'
    engine: null, // 'synthesizer' or 'simple', once played
    fallback: null, // why the simple synthesizer plays, if it does
    at: 0, // where playback starts or was paused, in seconds
    duration: song.seconds,
    error: null,
    detail: null, // a script's own text behind error or fallback, never shown
    position: () => positionOf(player, inner),
    voices: () => (inner.handle ? inner.handle.api.voices() : inner.simple?.scheduled() ?? 0),
    // Call from the click handler itself: the audio context is made there.
    play: () => play(player, inner),
    pause() {
      if (player.state !== 'playing' && player.state !== 'loading') return;
      player.at = player.position();
      inner.set('paused');
      halt(inner);
    },
    stop() {
      if (player.state === 'stopped') return;
      player.at = 0;
      inner.set('stopped');
      halt(inner);
    },
    // Moves to seconds; playing goes on from there.
    seek(seconds) {
      const to = Math.min(Math.max(0, seconds), player.duration);
      if (player.state === 'playing') seekPlaying(player, inner, to);
      else player.at = to;
      onChange(player);
    },
    setMuted(track, on) {
      if (on) inner.muted.add(track);
      else inner.muted.delete(track);
      inner.mutes += 1;
      if (player.state === 'playing') mutePlaying(player, inner);
    },
    release() {
      inner.handle = null;
    },
    // Its row is gone: the page's keys no longer reach it.
    forget() {
      if (current === player) current = null;
      if (newestSong === player) newestSong = null;
    },
    mutedTracks: () => [...inner.muted],
    // The synthesizer reached the song's end.
    ended() {
      if (player.state !== 'playing' || !inner.handle) return;
      player.at = 0;
      inner.set('stopped');
      suspendLater(() => {}, () => inner.handle?.api.silence(), TAIL_MS);
    },
  };
  inner.set = (state) => {
    player.state = state;
    onChange(player);
  };
  newestSong = player;
  return player;
}
