// The song part of a row, once the song worker has read it: the notes in
// words, the piano roll with its legend, the inspector and the player.
import { element } from '../shell/dom.js';
import { inspector } from './inspector.js';
import { SYNTH_TRACKS } from './read-song.js';
import { shownName } from '../conversion/names.js';
import { mountPlayer } from '../player/player.js';
import { trackColour } from './pianoroll.js';
import { mountExport } from '../player/audio-export.js';
import { formatBytes, spokenLength } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';
import { instrumentWords } from './instruments.js';

const DAY = 86400;
// Past this many events, a song is drawn and described but gets no player
// and no WAV control: the synthesizer reads a song of a million notes and
// their note-offs (two million events) in 3.4 s before it plays, and a
// song that takes more than 5 s to start is said to be too large instead.
const MAX_PLAY_EVENTS = 2200000;

// A track read only up to a byte that cannot be read, in words. Here and
// in the legend a track's number is a string, written as it names the
// track rather than grouped as a count.
function stoppedWords(stopped) {
  const [first] = stopped;
  if (stopped.length === 1) {
    return t('song.stopped-one', { track: String(first.track + 1), at: first.at, why: first.why });
  }
  return t('song.stopped-many', { n: stopped.length, track: String(first.track + 1), why: first.why });
}

// What the row says of the song before it is drawn.
function songNotes(song, note) {
  if (song.cutShort) {
    const said = t('reason.cut-short', { detail: '' });
    const detail = song.cutShort.startsWith(said) ? song.cutShort.slice(said.length) : song.cutShort;
    note(t('song.cut-short', { detail }), 'info');
  }
  if (song.trailing > 0) note(t('song.trailing', { size: formatBytes(song.trailing) }), 'info');
  if (song.stopped?.length > 0) note(stoppedWords(song.stopped), 'info');
  if (!song.notes) {
    note(t('song.too-large'), 'info');
    return;
  }
  if (song.seconds > DAY) {
    note(t('song.days', { n: Math.round(song.seconds / DAY) }), 'info');
  }
  if (song.notes.count === 0) note(t('song.no-notes'), 'info');
  if (song.facts.events > MAX_PLAY_EVENTS) note(t('song.too-many-events', { n: song.facts.events }), 'info');
}

// The legend names the file's tracks that have notes, with their
// instruments, as a list of its own beside the picture: the first
// LEGEND_TRACKS of them, each with its mute (the tracks that the reader
// keeps apart for the synthesizer), and how many more there are. A song
// of 20,000 tracks once held the page's thread for 3 s in laying out a
// legend and mutes of every one.
const LEGEND_TRACKS = SYNTH_TRACKS;

function legendOf(song, isolated) {
  const legend = element('ul', { class: 'legend', 'aria-label': t('song.tracks') });
  const used = new Set(song.notes.track);
  const entries = [];
  song.facts.tracks.forEach((track, index) => {
    if (!used.has(index) || entries.length >= LEGEND_TRACKS) return;
    const key = element('span', { class: 'key' });
    key.style.background = trackColour(index);
    const item = element('li', { class: 'legend-item' });
    // The part that the player makes the label of the track's mute.
    const named = element('span');
    const label = track.name || t('song.track', { n: String(index + 1) });
    named.append(key, isolated(label));
    item.append(named);
    if (track.instrument) item.append(element('span', { class: 'instrument' }, ` ${instrumentWords(track.instrument)}`));
    legend.append(item);
    entries.push({ track: index, label, item: named });
  });
  if (used.size > entries.length) {
    legend.append(element('li', { class: 'legend-item' }, t('song.more-tracks', { n: used.size - entries.length })));
  }
  return { legend, entries, used: used.size };
}

function figureOf(job, song, isolated) {
  const figure = element('figure', { class: 'roll' });
  const frame = element('div', { class: 'roll-frame' });
  const { legend, entries, used } = legendOf(song, isolated);
  // The figure is named by its caption, a sentence; the canvas itself
  // holds nothing that a screen reader could say.
  const canvas = element('canvas', {
    class: 'piano-roll', 'aria-hidden': 'true', 'data-notes': String(song.notes.count),
  });
  const caption = element('figcaption', { class: 'roll-caption' }, t('song.caption', {
    notes: t('count.note', { n: song.notes.count }), tracks: t('count.track', { n: used }),
    length: spokenLength(song.seconds),
  }));
  const cursor = element('div', { class: 'cursor', hidden: '' });
  frame.append(canvas, cursor);
  figure.append(caption, frame, legend);
  return { figure, canvas, cursor, entries };
}

// Shows the song in the row: view is the row's elements, hooks are the
// rows' view's { note(text, kind), isolated(text), draw(canvas), which
// draws the picture when it comes near the screen and returns a function
// that gives its geometry (null while it is not drawn), playing(on) }.
// Shows the notes in words and the picture, and returns a function that
// adds the inspector and the player, which cost far more to make, and
// returns the player (null where there is none); or returns null where
// there is no picture. The rows' view calls it at once, or, in its
// one-line view of a large batch, which shows neither, once the row is
// shown in full.
export function showSong(view, job, song, hooks) {
  songNotes(song, hooks.note);
  if (!song.notes) return null;
  const { figure, canvas, cursor, entries } = figureOf(job, song, hooks.isolated);
  view.notes.after(figure);
  const geometry = hooks.draw(canvas);
  return () => mountSong(figure, job, song, { ...hooks, cursor, entries, geometry });
}

function mountSong(figure, job, song, hooks) {
  const { cursor, entries, geometry } = hooks;
  figure.after(inspector(song));
  if (song.notes.count === 0 || song.facts.events > MAX_PLAY_EVENTS) return null;
  // The player's controls come before the legend's mute checkboxes, so
  // that Play is the first stop after Download, however many tracks.
  const slot = element('div', { class: 'player' });
  figure.before(slot);
  const player = mountPlayer(slot, {
    name: shownName(job.outName), midi: song.midi, notes: song.notes, tracks: song.facts.tracks,
    seconds: song.seconds, legend: entries, lyrics: song.lyrics,
  }, {
    position(seconds) {
      const drawn = geometry();
      cursor.hidden = seconds === null || !drawn;
      if (cursor.hidden) return;
      const x = drawn.left + (seconds / drawn.seconds) * drawn.width;
      cursor.style.transform = `translateX(${x}px)`;
    },
    playing: hooks.playing,
  });
  // WAV, MP3 and Opus, in a line of their own under the player.
  const exported = { name: job.outName, midi: song.midi, tracks: song.facts.tracks, seconds: song.seconds };
  const exports = ['wav', 'mp3', 'opus'].map((kind) => mountExport(exported, player.shape, kind));
  const line = element('div', { class: 'exports' });
  line.append(...exports.map((e) => e.element));
  slot.after(line);
  return {
    dispose() {
      player.dispose();
      for (const e of exports) e.dispose();
      line.remove();
    },
  };
}
