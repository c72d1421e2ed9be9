// Reads each converted song once, off the page's thread and apart from
// the conversions, with the synthesizer's own parser: its notes for the
// picture, its facts for the inspector and the parsed song for the player,
// so that a song of hundreds of thousands of notes never holds up the next
// file's download and is never read twice.
import { BasicMIDI } from 'spessasynth_core';
import { packMidi } from './packed-song.js';
import { cleanMidi, judgeMidi } from './playable.js';
import { songFacts } from './song-facts.js';
import { trackName, walkTrack } from './track-events.js';
import { errorText } from '../shell/words.js';

// Past this many notes the picture is drawn from a summary: for each
// column of time and each pitch, the track of a note sounding there.
const SUMMARY_FROM_NOTES = 20000;
const SUMMARY_COLUMNS = 1200;
// Tracks of more bytes than this in all are not read for notes: the
// result is still judged, and offered, but not drawn.
const MAX_TRACK_BYTES = 256 << 20;

// The parser, given the clean file. A track whose events it cannot read
// is left out, as players skip what they cannot read, so that the other
// tracks are still drawn and played.
function parse(header, bodies) {
  try {
    return { midi: BasicMIDI.fromArrayBuffer(cleanMidi(header, bodies).buffer), skipped: 0 };
  } catch (whole) {
    const readable = bodies.map((body) => {
      try {
        BasicMIDI.fromArrayBuffer(cleanMidi({ ...header, format: 0 }, [body]).buffer);
        return body;
      } catch {
        return new Uint8Array(0);
      }
    });
    const skipped = readable.filter((body, k) => body.length === 0 && bodies[k].length !== 0).length;
    if (skipped === 0) throw whole;
    return { midi: BasicMIDI.fromArrayBuffer(cleanMidi(header, readable).buffer), skipped };
  }
}

// The parser gathers the tempo changes track by track and only reverses
// that list, so a song that repeats its tempo events in every track gets
// a map out of time order, and every time read from it is wrong. It is
// sorted here, latest first as the parser keeps it; of two changes at one
// tick, the later in file order wins, as in a merged track.
export function sortTempoChanges(midi) {
  const inFileOrder = [...midi.tempoChanges].reverse();
  const sorted = inFileOrder.map((change, order) => ({ change, order }))
    .sort((a, b) => b.change.ticks - a.change.ticks || b.order - a.order);
  midi.tempoChanges = sorted.map(({ change }) => change);
}

// The song lasts to its last event, end of track included, as MIDI
// software reckons its length; the sequencer plays to that tick too,
// rather than stopping at the last voice event.
function lastTick(midi) {
  let last = 0;
  for (const track of midi.tracks) {
    const events = track.events;
    if (events.length > 0) last = Math.max(last, events[events.length - 1].ticks);
  }
  return last;
}

function summarize(notes, seconds, low, high) {
  const columns = SUMMARY_COLUMNS;
  const cells = new Uint16Array(columns * 128);
  const scale = columns / Math.max(seconds, 1e-9);
  for (let k = 0; k < notes.count; k += 1) {
    const first = Math.min(columns - 1, Math.floor(notes.time[k] * scale));
    const last = Math.min(columns - 1, Math.floor((notes.time[k] + notes.duration[k]) * scale));
    const value = notes.track[k] + 1;
    const base = notes.pitch[k] * columns;
    for (let c = first; c <= last; c += 1) cells[base + c] = value;
  }
  return { columns, cells, low, high };
}

// The tracks' bodies, the last one read up to its last whole event when
// the file is cut short inside it.
function trackBodies(judged, slice) {
  const bodies = judged.tracks.map(([start, end]) => slice(start, end - start));
  if (judged.cutShort && bodies.length > 0) {
    const last = bodies[bodies.length - 1];
    bodies[bodies.length - 1] = last.subarray(0, walkTrack(last));
  }
  return bodies;
}

// Where each rewrite of the conversion fell: at a chunk's tag, or inside
// a track's events (its number, from 0); elsewhere (after the tracks, or
// in a chunk of another kind) it is neither. rewrites is the conversion's
// { offsets, total }.
function placeRewrites(rewrites, judged) {
  const tags = new Set(judged.chunks);
  const inside = [];
  for (const offset of rewrites.offsets) {
    if (tags.has(offset)) continue;
    const track = judged.tracks.findIndex(([start, end]) => offset >= start && offset < end);
    if (track >= 0) inside.push({ offset, track });
  }
  return { count: rewrites.total, placed: rewrites.offsets.length, inside };
}

// A file of no tracks is a song of no notes, which the parser cannot take.
function noTracks(header) {
  const none = { count: 0, time: new Float64Array(0), duration: new Float64Array(0), pitch: new Uint8Array(0),
    velocity: new Float32Array(0), track: new Uint16Array(0) };
  const facts = { division: header.division, tracks: [], tempos: [], tempo: 120, timeSignature: '4/4', key: null };
  return { skippedTracks: 0, facts: { ...facts, format: header.format }, notes: none, seconds: 0, summary: null,
    midi: null };
}

// The song of a converted file held in blob. Only the chunks' heads are
// read to judge it, a slice at a time, so that any size can be judged.
export function readSong(blob, rewrites) {
  const reader = new FileReaderSync();
  const slice = (at, n) => new Uint8Array(reader.readAsArrayBuffer(blob.slice(at, at + n)));
  const judged = judgeMidi(blob.size, slice);
  if (!judged.playable) return { playable: false, reason: judged.reason };
  const base = {
    playable: true, trailing: judged.trailing, cutShort: judged.cutShort,
    rewrites: rewrites ? placeRewrites(rewrites, judged) : null,
  };
  const trackBytes = judged.tracks.reduce((sum, [start, end]) => sum + end - start, 0);
  if (trackBytes > MAX_TRACK_BYTES) return { ...base, notes: null };
  const bodies = trackBodies(judged, slice);
  if (bodies.length === 0) return { ...base, ...noTracks(judged.header) };
  let parsed;
  try {
    parsed = parse(judged.header, bodies);
  } catch (error) {
    // The parser's own words are those of a script, not the user's.
    return { playable: false, reason: 'the MIDI reader could not read its events', detail: errorText(error) };
  }
  const { midi, skipped } = parsed;
  sortTempoChanges(midi);
  const end = lastTick(midi);
  midi.lastVoiceEventTick = Math.max(midi.lastVoiceEventTick, end);
  midi.duration = midi.midiTicksToSeconds(end);
  const facts = songFacts(midi, bodies.map(trackName));
  const { notes, low, high } = facts.notes;
  return {
    ...base,
    skippedTracks: skipped,
    facts: { ...facts, notes: undefined, format: judged.header.format },
    notes,
    seconds: midi.duration,
    summary: notes.count > SUMMARY_FROM_NOTES ? summarize(notes, midi.duration, low, high) : null,
    // For the player and the WAV export, packed for the way to the page.
    midi: packMidi(midi),
  };
}

self.onmessage = (event) => {
  const { id, blob, rewrites } = event.data;
  let song;
  try {
    song = readSong(blob, rewrites);
  } catch (error) {
    song = { playable: false, reason: 'its notes could not be read', detail: errorText(error) };
  }
  const transfer = [];
  if (song.midi) {
    transfer.push(...song.midi.transfer);
    song.midi = song.midi.packed;
  }
  if (song.notes) {
    const n = song.notes;
    transfer.push(n.time.buffer, n.duration.buffer, n.pitch.buffer, n.velocity.buffer, n.track.buffer);
    if (song.summary) transfer.push(song.summary.cells.buffer);
  }
  postMessage({ id, picture: song }, transfer);
};
