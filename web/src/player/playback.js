// What plays behind each result row's controls: play, pause, stop, seek,
// loop and mix a converted song, at its speed and transposition, with the
// General MIDI synthesizer where the browser can run it and the page's
// simple synthesizer where it cannot. One audio context serves the whole
// page, and only one song plays at a time.
import { audioContext, fadeOut, keepFading, loud, outputNode, suspendLater, TAIL_MS, whileBusy } from './audio-output.js';
import { detailOf, synthesizer, wordsOf } from './engine.js';
import { listenForKeys } from './keys.js';
import { playNotes } from './synth.js';
import { t } from '../i18n/catalogue.js';

let current = null;
// The newest song given a player, played by the page's play key when no
// song has been played yet.
let newestSong = null;

whileBusy(() => current?.state === 'playing' || current?.state === 'loading');
listenForKeys(() => current, () => newestSong);

// The tracks that the simple synthesizer leaves out: those the mix
// silences (it plays every other one at one level).
function silencedTracks(inner) {
  const { muted, soloed } = inner.mix;
  const silent = new Set(muted);
  if (soloed.length > 0) for (const t of inner.song.tracks.keys()) if (!soloed.includes(t)) silent.add(t);
  return silent;
}

// The simple synthesizer plays the song's notes from the given time; its
// end stops the player, or starts the loop again.
function startSimple(player, inner, from) {
  const notes = playNotes(inner.song.notes, () => {
    if (inner.simple !== notes) return;
    inner.simple = null;
    if (player.state !== 'playing') return;
    if (player.loop.on) {
      startSimple(player, inner, player.loop.start);
      return;
    }
    player.at = 0;
    inner.set('stopped');
    suspendLater(() => {}, () => {}, TAIL_MS);
  }, {
    context: audioContext(), destination: outputNode(), from, muted: silencedTracks(inner),
    speed: player.speed, transpose: player.transpose,
  });
  inner.simple = notes;
}

// Gives the synthesizer the song, mixed, placed and paced as the player
// asks now; returns false when a later Play, a Pause or a Stop made it
// stale.
async function prepareSynthesizer(api, player, inner, stale) {
  if (!inner.handle) inner.handle = { api, song: api.song(inner.song) };
  if (stale()) return false;
  const from = player.at;
  const mixesBefore = inner.mixes;
  await api.prepare(inner.handle.song, inner.mix, from);
  if (stale()) return false;
  // The slider or a track's control may have moved while the song loaded.
  if (inner.mixes !== mixesBefore || player.at !== from) {
    if (inner.mixes !== mixesBefore) await api.prepare(inner.handle.song, inner.mix, null);
    api.seek(player.at);
  }
  api.speed(player.speed);
  api.transpose(player.transpose);
  return !stale();
}

// Starts the song with the synthesizer where it runs and takes the song,
// else with the simple synthesizer, saying why.
async function start(player, inner, mine) {
  const stale = () => current !== player || player.state !== 'loading' || mine !== inner.attempt;
  const { api, reason, detail } = await synthesizer(audioContext(), () => current?.ended());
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
      player.fallback = wordsOf(error, t('synth.no-play'));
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

// Applies the mix, the speed and the transposition to the playing song.
function changePlaying(player, inner) {
  if (inner.simple) {
    const at = player.position();
    inner.simple.stop();
    startSimple(player, inner, at);
  } else if (inner.handle) {
    const { api, song } = inner.handle;
    api.mix(song, inner.mix).catch(() => {});
    api.speed(player.speed);
    api.transpose(player.transpose);
  }
}

// Where the song is, in seconds.
function positionOf(player, inner) {
  if (player.state !== 'playing') return player.at;
  if (inner.simple) return Math.min(inner.simple.position(), player.duration);
  if (inner.handle) return Math.min(Math.max(0, inner.handle.api.time()), player.duration);
  return player.at;
}

// An A–B loop's end, watched while the song plays: reached, the song goes
// back to the loop's start. The song's own end is told by its player.
function watchLoop(player, inner) {
  clearInterval(inner.loopTimer);
  inner.loopTimer = 0;
  const { on, end } = player.loop;
  if (player.state !== 'playing' || !on || !(end < player.duration)) return;
  inner.loopTimer = setInterval(() => {
    if (player.position() >= player.loop.end) seekPlaying(player, inner, player.loop.start);
  }, 10);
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
    player.error = t('player.error');
    player.detail = detailOf(error);
    player.stop();
  });
}

// The controls that shape the song, each applied at once while it plays.
function shaping(player, inner) {
  const changed = () => {
    if (player.state === 'playing') changePlaying(player, inner);
  };
  const toggle = (list, track, on) => {
    const rest = list.filter((t) => t !== track);
    return on ? [...rest, track] : rest;
  };
  const remix = (mix) => {
    inner.mix = { ...inner.mix, ...mix };
    inner.mixes += 1;
    changed();
  };
  return {
    setMuted: (track, on) => remix({ muted: toggle(inner.mix.muted, track, on) }),
    setSoloed: (track, on) => remix({ soloed: toggle(inner.mix.soloed, track, on) }),
    setVolume: (track, volume) => remix({ volumes: { ...inner.mix.volumes, [track]: volume } }),
    setSpeed(factor) {
      player.speed = factor;
      changed();
    },
    setTranspose(semitones) {
      player.transpose = semitones;
      changed();
    },
    // on, and the loop's start and end in the song's seconds.
    setLoop(loop) {
      player.loop = loop;
      watchLoop(player, inner);
    },
    // The mix, speed and transposition, as the exports take them.
    shape: () => ({ mix: inner.mix, speed: player.speed, transpose: player.transpose }),
  };
}

// The synthesizer reached the song's end: it plays again from the loop's
// start, or stops.
function ended(player, inner) {
  if (player.state !== 'playing' || !inner.handle) return;
  if (player.loop.on) {
    inner.handle.api.seek(player.loop.start);
    inner.handle.api.play();
    return;
  }
  player.at = 0;
  inner.set('stopped');
  suspendLater(() => {}, () => inner.handle?.api.silence(), TAIL_MS);
}

// Playback of one converted song: song gives the notes and length that
// the piano roll drew (for the simple synthesizer and the time display),
// midi, the song worker's parsed song, and tracks, the file's tracks.
// onChange is called whenever the state, the engine or the fallback
// reason changes.
export function createPlayback(song, onChange = () => {}) {
  // What the player keeps to itself: the synthesizer's song handle, the
  // simple synthesizer's running notes, the track mix, the count of its
  // changes (so that a start can tell it missed one), each Play's number
  // (so that only the latest one starts) and the A–B loop's watch.
  const inner = {
    song, mix: { muted: [], soloed: [], volumes: {} }, handle: null, simple: null, mixes: 0, attempt: 0,
    loopTimer: 0,
  };
  const player = {
    state: 'stopped', // or 'loading', 'playing', 'paused'
    engine: null, // 'synthesizer' or 'simple', once played
    fallback: null, // why the simple synthesizer plays, if it does
    at: 0, // where playback starts or was paused, in seconds
    duration: song.seconds,
    speed: 1,
    transpose: 0,
    loop: { on: false, start: 0, end: song.seconds },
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
    release() {
      inner.handle = null;
    },
    // Its row is gone: the page's keys no longer reach it.
    forget() {
      clearInterval(inner.loopTimer);
      if (current === player) current = null;
      if (newestSong === player) newestSong = null;
    },
    ended: () => ended(player, inner),
  };
  Object.assign(player, shaping(player, inner));
  inner.set = (state) => {
    player.state = state;
    watchLoop(player, inner);
    onChange(player);
  };
  newestSong = player;
  return player;
}
