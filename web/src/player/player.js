// A row's player. The rows' view hands it an empty element of the row and
// the song; the player puts its controls there and reports back through
// two hooks, so that the view needs to know nothing of how it sounds:
//
//   mountPlayer(slot, song, hooks) -> { shape(), dispose() }
//     slot   an empty element, the player's own
//     song   { name: the .mid file's name as shown, midi: the song
//              worker's clean file (packed-song.js), tracks: the file's tracks
//              as the song worker read them, notes: { count, time,
//              duration, pitch, velocity, track } (flat arrays, seconds),
//              seconds: its length, legend: [{ track, label, item }] the
//              legend's entry of each track with notes, which the player
//              makes the label of that track's mute checkbox, with its
//              solo and volume beside it, lyrics: [{ seconds, bytes }]
//              the song worker's lyric events (lyrics-view.js) }
//     hooks  { position(seconds or null): moves the picture's cursor, null
//              hides it; playing(true or false): the song started or
//              stopped, by its controls, its end, Escape or another
//              song's Play }
//   shape()    the track mix, speed and transposition now
//   dispose()  stops it and lets go of everything (the row is removed)
//
// The controls: Play and Pause on one button, Stop, a position slider
// with the time as m:ss / m:ss, speed, transposition and loop
// (shape-controls.js), and each track's mute, solo and volume
// (track-controls.js). One song sounds
// at a time: Play on another row stops the one playing, and Escape stops
// whatever plays (playback.js).
import { element } from '../shell/dom.js';
import { createPlayback } from './playback.js';
import { mountLyrics } from './lyrics-view.js';
import { shapeControls } from './shape-controls.js';
import { trackControls } from './track-controls.js';
import { clockTime as clock } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// Why the simple synthesizer plays: the file, or the browser.
function fallbackWords(playback) {
  const simple = t('player.simple');
  if (playback.songRefused) return t('player.song-refused', { simple });
  return t('player.cannot-play', { reason: playback.fallback, simple });
}

// The player's controls, made for the song; none of them works yet.
function controlsFor(song) {
  const play = element('button', { type: 'button', class: 'play', 'aria-label': t('player.play-name', { name: song.name }) },
    t('player.play'));
  const stop = element('button', {
    type: 'button', class: 'stop', 'aria-label': t('player.stop-name', { name: song.name }), disabled: '',
  }, t('player.stop'));
  const seekLabel = element('label', { class: 'seek' }, `${t('player.position')} `);
  const seek = element('input', { type: 'range', min: '0', max: String(song.seconds), step: 'any', value: '0' });
  seekLabel.append(seek);
  const time = element('span', { class: 'time', 'data-time': '' });
  const row = element('div', { class: 'player-controls' });
  row.append(play, stop, seekLabel, time);
  // Where the General MIDI synthesizer cannot run, this says so.
  const note = element('p', { class: 'note info', 'data-note': 'simple-synth', hidden: '' });
  return { row, play, stop, seek, time, note };
}

// The player's note and the slot's attributes, as the playback now is.
function showState(slot, ui, song, playback) {
  const going = playback.state === 'playing' || playback.state === 'loading';
  ui.play.textContent = t(going ? 'player.pause' : 'player.play');
  ui.play.setAttribute('aria-label', t(going ? 'player.pause-name' : 'player.play-name', { name: song.name }));
  ui.stop.disabled = playback.state === 'stopped';
  ui.seek.max = String(playback.duration);
  slot.dataset.state = playback.state;
  if (playback.engine) slot.dataset.engine = playback.engine;
  if (playback.error) ui.note.textContent = playback.error;
  else if (playback.fallback) ui.note.textContent = fallbackWords(playback);
  ui.note.hidden = !(playback.error || playback.fallback);
  // A script's own words behind the note, for whoever looks into the
  // page; never shown.
  if (playback.detail) slot.dataset.detail = playback.detail;
  else delete slot.dataset.detail;
}

// Play toggles, Stop stops and gives Play the focus back, and the seek
// bar reports its drag and where it was let go.
function listen(ui, playback, seek) {
  ui.play.addEventListener('click', () => {
    if (playback.state === 'playing' || playback.state === 'loading') playback.pause();
    else playback.play();
  });
  ui.stop.addEventListener('click', () => {
    playback.stop();
    ui.play.focus();
  });
  ui.seek.addEventListener('input', () => seek.drag(Number(ui.seek.value)));
  ui.seek.addEventListener('change', () => seek.drop(Number(ui.seek.value)));
}

export function mountPlayer(slot, song, hooks) {
  const ui = controlsFor(song);
  slot.append(ui.row);
  let dragging = false;
  let frame = 0;
  let wasPlaying = false;
  const playback = createPlayback(song, update);
  slot.append(shapeControls(slot, song, playback), ui.note);
  const lyrics = mountLyrics(song, song.legend || []);
  if (lyrics) slot.append(lyrics.element);

  function showTime(t) {
    ui.time.textContent = `${clock(t)} / ${clock(playback.duration)}`;
    ui.seek.setAttribute('aria-valuetext', `${clock(t)} of ${clock(playback.duration)}`);
  }

  function draw() {
    const t = playback.position();
    if (!dragging) ui.seek.value = String(t);
    showTime(dragging ? Number(ui.seek.value) : t);
    const shown = playback.state !== 'stopped' || t > 0;
    hooks.position(shown ? Math.min(t, song.seconds) : null);
    lyrics?.at(shown ? t : null);
    slot.dataset.position = t.toFixed(3);
    slot.dataset.voices = String(playback.voices());
  }

  function tick() {
    draw();
    frame = requestAnimationFrame(tick);
  }

  function update() {
    showState(slot, ui, song, playback);
    const playing = playback.state === 'playing';
    if (playing !== wasPlaying) {
      wasPlaying = playing;
      hooks.playing(playing);
    }
    cancelAnimationFrame(frame);
    if (playing) tick();
    else draw();
  }

  listen(ui, playback, {
    drag(t) {
      dragging = true;
      showTime(t);
    },
    drop(t) {
      dragging = false;
      playback.seek(t);
      draw();
    },
  });
  trackControls(song.legend || [], playback);
  update();
  return {
    // The track mix, speed and transposition now, for the exports.
    shape: () => playback.shape(),
    dispose() {
      playback.stop();
      playback.forget();
      playback.release();
      cancelAnimationFrame(frame);
      slot.replaceChildren();
    },
  };
}
