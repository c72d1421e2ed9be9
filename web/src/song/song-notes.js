// The second of a song's two walks, once its clock is known: every note in
// seconds, for the picture and the simple synthesizer, and the clean file
// for the synthesizer, written from the same events.
import { END_OF_TRACK, META, MIDI_PORT, NOTE_ON, TEMPO, walkEvents } from './midi-events.js';
import { tempoValue } from './track-scan.js';

// A drum hit with no note-off is drawn this long.
export const DRUM_HIT_SECONDS = 0.15;

const NOTE_OFF = 0x80;
const POLY_PRESSURE = 0xa0;

// Flat arrays for count notes.
function noteArrays(count) {
  return {
    count,
    time: new Float64Array(count),
    duration: new Float64Array(count),
    pitch: new Uint8Array(count),
    velocity: new Float32Array(count),
    track: new Uint16Array(count),
  };
}

// Each note-off ends the earliest sounding note of its key and channel;
// a list per key keeps its notes in order, read from its head.
function openNotes() {
  const lists = new Map();
  return {
    push(key, k) {
      let list = lists.get(key);
      if (!list) {
        list = { items: [], head: 0 };
        lists.set(key, list);
      }
      list.items.push(k);
    },
    shift(key) {
      const list = lists.get(key);
      if (!list || list.head >= list.items.length) return -1;
      list.head += 1;
      return list.items[list.head - 1];
    },
    rest: () => lists,
  };
}

// One event into the clean file, as track-scan.js read it: channel
// messages, system exclusive messages (F0), and meta events but the end of
// track (written once, by the caller), tempo events that hold no tempo
// (all of them in SMPTE time, which has its own), port events that name no
// port and types past 127, which the format does not define and the
// synthesizer's parser would take for a channel message. An F7 escape
// carries bytes to send as they are, which that parser reads as an event
// of no data, so it is left out too.
function writeEvent(writer, bytes, event, tick, smpte) {
  const { status, meta, start, end } = event;
  if (status < 0xf0) {
    writer.channel(tick, status, bytes, start, end);
  } else if (status === META) {
    if (meta === END_OF_TRACK || meta > 0x7f || (meta === MIDI_PORT && end === start)) return;
    if (meta === TEMPO) {
      const us = tempoValue(bytes, start, end);
      if (us > 0 && !smpte) writer.tempo(tick, us);
      return;
    }
    writer.withLength(tick, META, meta, bytes, start, end);
  } else if (status === 0xf0) {
    writer.withLength(tick, status, -1, bytes, start, end);
  }
}

// Reads the notes of every track into flat arrays and writes the clean
// file. song is { tracks (track-scan.js's facts), clock, seconds, smpte,
// endTick, notes (their count), merged }; writers are write-midi.js's,
// { file, scratch }. The song's
// last event must be a channel message for the synthesizer to play to it,
// so where its end comes after the last, a silent one marks it (a key
// pressure of 0 on key 0, on the track that lasts longest).
// Tracks for which merged[index] is true are written to the scratch
// writer instead, to be merged into one (merge-tracks.js). Where
// song.sequential (format 2), the tracks are written one after another
// into one track, as they play: each of its own, started where the one
// before ended, would need a delta time of all the tracks before it, which
// grows with their number (in tracks of a delta of 2^28 ticks, 65,535 of
// them would have asked for gigabytes). Returns { notes, ranges: where
// each file track's events lie in the clean file, null where merged }.
export function readNotes(bodies, song, writers, budget) {
  const notes = noteArrays(song.notes);
  const lastVoice = song.tracks.reduce((most, t) => Math.max(most, t.lastVoiceTick), -1);
  const marked = lastVoice < song.endTick ? song.tracks.findIndex((t) => t.endTick === song.endTick) : -1;
  const ranges = [];
  let n = 0;
  bodies.forEach((bytes, index) => {
    const { startTick } = song.tracks[index];
    const open = openNotes();
    const writer = song.merged[index] ? writers.scratch : writers.file;
    if (!song.sequential || index === 0) writer.startTrack();
    const from = writer.position();
    walkEvents(bytes, (event) => {
      budget.step();
      const tick = startTick + event.tick;
      writeEvent(writer, bytes, event, tick, song.smpte);
      const kind = event.status & 0xf0;
      if (event.status >= 0xf0 || (kind !== NOTE_ON && kind !== NOTE_OFF)) return;
      const pitch = bytes[event.start] & 0x7f;
      const velocity = bytes[event.start + 1] & 0x7f;
      const key = ((event.status & 0x0f) << 7) | pitch;
      if (kind === NOTE_ON && velocity > 0) {
        notes.time[n] = song.clock(tick);
        notes.duration[n] = -1;
        notes.pitch[n] = pitch;
        notes.velocity[n] = velocity / 127;
        notes.track[n] = index;
        open.push(key, n);
        n += 1;
      } else {
        const k = open.shift(key);
        if (k >= 0) notes.duration[k] = song.clock(tick) - notes.time[k];
      }
    });
    // Notes never ended: a drum hit is drawn short, any other note sounds
    // on to the song's end, as players hold it.
    for (const [key, list] of open.rest()) {
      for (let i = list.head; i < list.items.length; i += 1) {
        const k = list.items[i];
        notes.duration[k] = key >> 7 === 9 ? DRUM_HIT_SECONDS : Math.max(0, song.seconds - notes.time[k]);
      }
    }
    const { endTick } = song.tracks[index];
    if (index === marked) writer.channel(endTick, POLY_PRESSURE, [0, 0], 0, 2);
    ranges.push(song.merged[index] ? null : [from, writer.position()]);
    if (!song.sequential || index === bodies.length - 1) writer.endTrack(song.sequential ? song.endTick : endTick);
  });
  return { notes, ranges };
}
