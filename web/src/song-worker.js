// Reads the notes of a converted file for its picture and its player, off
// the page's thread and apart from the conversions, so that a song of
// hundreds of thousands of notes never holds up the next file's download.
import { Midi } from '@tonejs/midi';
import { cleanMidi, judgeMidi } from './playable.js';

// Past this many notes the picture is drawn from a summary: for each
// column of time and each pitch, the track of a note sounding there.
const SUMMARY_FROM_NOTES = 20000;
const SUMMARY_COLUMNS = 1200;
// Tracks of more bytes than this in all are not read for notes: the
// result is still judged, and offered, but not drawn.
const MAX_TRACK_BYTES = 256 << 20;

function errorText(error) {
  return String(error && error.message ? error.message : error);
}

// The MIDI reader, given the clean file. A track whose events it cannot
// read is left out, as players skip what they cannot read, so that the
// notes of the other tracks are still drawn.
function readMidi(judged) {
  const { header, tracks } = judged;
  // The reader cannot take a file of no tracks, which is simply a song of
  // no notes.
  if (tracks.length === 0) return { midi: { tracks: [] }, skipped: 0 };
  try {
    return { midi: new Midi(cleanMidi(header, tracks)), skipped: 0 };
  } catch (whole) {
    const readable = tracks.map((track) => {
      try {
        new Midi(cleanMidi({ ...header, format: 0 }, [track]));
        return track;
      } catch {
        return new Uint8Array(0);
      }
    });
    const skipped = readable.filter((t, k) => t.length === 0 && tracks[k].length !== 0).length;
    if (skipped === 0) throw whole;
    return { midi: new Midi(cleanMidi(header, readable)), skipped };
  }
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

// The picture of a converted file held in blob. Only the chunks' heads are
// read to judge it, a slice at a time, so that any size can be judged.
export function readPicture(blob) {
  const reader = new FileReaderSync();
  const slice = (at, n) => new Uint8Array(reader.readAsArrayBuffer(blob.slice(at, at + n)));
  const judged = judgeMidi(blob.size, slice);
  if (!judged.playable) return { playable: false, reason: judged.reason };
  const trackBytes = judged.tracks.reduce((sum, [start, end]) => sum + end - start, 0);
  if (trackBytes > MAX_TRACK_BYTES) {
    return { playable: true, trailing: judged.trailing, tooLargeToDraw: true, notes: null };
  }
  let read;
  try {
    read = readMidi({ header: judged.header, tracks: judged.tracks.map(([start, end]) => slice(start, end - start)) });
  } catch (error) {
    // The reader's own words are those of a script, not the user's.
    return { playable: false, reason: 'the MIDI reader could not read its events', detail: errorText(error) };
  }
  const { midi, skipped } = read;
  // Frames per second and ticks per frame, where the header counts time
  // that way; the reader counts only beats.
  const smpte = judged.header.division & 0x8000;
  const tickSeconds = smpte
    ? 1 / ((0x100 - (judged.header.division >> 8)) * (judged.header.division & 0xff) || 1)
    : 0;
  let count = 0;
  for (const t of midi.tracks) count += t.notes.length;
  const time = new Float64Array(count);
  const duration = new Float64Array(count);
  const pitch = new Uint8Array(count);
  const velocity = new Float32Array(count);
  const track = new Uint16Array(count);
  let k = 0;
  let end = 0;
  let low = 127;
  let high = 0;
  midi.tracks.forEach((t, index) => {
    for (const note of t.notes) {
      time[k] = smpte ? note.ticks * tickSeconds : note.time;
      duration[k] = smpte ? note.durationTicks * tickSeconds : note.duration;
      if (!Number.isFinite(time[k])) time[k] = 0;
      if (!Number.isFinite(duration[k])) duration[k] = 0;
      pitch[k] = note.midi;
      velocity[k] = note.velocity;
      track[k] = index;
      end = Math.max(end, time[k] + duration[k]);
      low = Math.min(low, note.midi);
      high = Math.max(high, note.midi);
      k += 1;
    }
  });
  const notes = { count, time, duration, pitch, velocity, track };
  return {
    playable: true,
    trailing: judged.trailing,
    skippedTracks: skipped,
    notes,
    tracks: midi.tracks.map((t) => t.name || ''),
    // The reader splits a file's track by channel and program: the channel
    // of each of its tracks, so that the player can mute one.
    channels: midi.tracks.map((t) => t.channel),
    seconds: end,
    summary: count > SUMMARY_FROM_NOTES ? summarize(notes, end, low, high) : null,
  };
}

self.onmessage = (event) => {
  const { id, blob } = event.data;
  let picture;
  try {
    picture = readPicture(blob);
  } catch (error) {
    picture = { playable: false, reason: 'its notes could not be read', detail: errorText(error) };
  }
  const transfer = [];
  if (picture.notes) {
    const n = picture.notes;
    transfer.push(n.time.buffer, n.duration.buffer, n.pitch.buffer, n.velocity.buffer, n.track.buffer);
    if (picture.summary) transfer.push(picture.summary.cells.buffer);
  }
  postMessage({ id, picture }, transfer);
};
