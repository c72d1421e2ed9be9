// Reads each converted song once, off the page's thread and apart from
// the conversions, with the page's own song reader (read-song.js):
// its notes for the picture, its facts for the inspector and the clean
// file for the player and the WAV export, so that a song of hundreds of
// thousands of notes never holds up the next file's download and is never
// read twice. The page hands it one song at a time and ends it when a song
// takes too long (shell/workers.js).
import { judgeMidi } from './playable.js';
import { readTracks } from './read-song.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// Past this many notes the picture is drawn from a summary: for each
// column of time and each pitch, the track of a note sounding there.
const SUMMARY_FROM_NOTES = 20000;
const SUMMARY_COLUMNS = 1200;
// Tracks of more bytes than this in all are not read: the result is still
// judged, and offered, but too large to read here.
export const MAX_TRACK_BYTES = 64 << 20;
// A song up to this size is read whole, once (see slicer).
const WHOLE_READ_BYTES = MAX_TRACK_BYTES + (1 << 20);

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

// The tracks whose reading stopped at a byte that cannot be read: where
// (the bytes read) and why. The last track of a file cut short is said to
// be cut short instead.
function stoppedTracks(tracks, cutShort) {
  const stopped = [];
  tracks.forEach((track, k) => {
    if (track.stop === null || (cutShort && k === tracks.length - 1)) return;
    stopped.push({ track: k, at: track.readBytes, why: track.stop });
  });
  return stopped;
}

// The song's size, and slice(at, n), which gives n of its bytes from at. A song that the reader
// may read whole is read at once (or was given as its bytes): each read
// waits for the browser's process, a small song's five reads cost more
// than the rest of its reading, and a song of 20,000 tracks took 40,000
// reads, a millisecond each. A larger one is read a slice at a time, so
// that any size can be judged.
function slicer(blob, bytes) {
  const reader = new FileReaderSync();
  const whole = bytes || (blob.size <= WHOLE_READ_BYTES ? new Uint8Array(reader.readAsArrayBuffer(blob)) : null);
  if (whole) return { size: whole.length, slice: (at, n) => whole.subarray(at, at + n) };
  return { size: blob.size, slice: (at, n) => new Uint8Array(reader.readAsArrayBuffer(blob.slice(at, at + n))) };
}

// The song of a converted file held in blob, or given as its bytes,
// judged from its chunks' heads; what it judged is told at once (tell), so
// that the page can still say it if the reading runs out of time or
// memory.
export function readSong(blob, rewrites, tell, bytes = null) {
  const { size, slice } = slicer(blob, bytes);
  const judged = judgeMidi(size, slice);
  if (!judged.playable) return { playable: false, reason: judged.reason };
  const base = {
    playable: true, trailing: judged.trailing, cutShort: judged.cutShort,
    rewrites: rewrites ? placeRewrites(rewrites, judged) : null, notes: null,
  };
  tell(base);
  const trackBytes = judged.tracks.reduce((sum, [start, end]) => sum + end - start, 0);
  if (trackBytes > MAX_TRACK_BYTES) return { ...base, tooLarge: true };
  const bodies = judged.tracks.map(([start, end]) => slice(start, end - start));
  let read;
  try {
    read = readTracks(judged.header, bodies);
  } catch (error) {
    if (error.tooLarge) return { ...base, tooLarge: true };
    throw error;
  }
  if (!read.playable) return { playable: false, reason: read.reason };
  const { facts, notes, seconds, low, high, midi, lyrics } = read;
  return {
    ...base,
    facts,
    notes,
    seconds,
    stopped: stoppedTracks(facts.tracks, judged.cutShort),
    summary: notes.count > SUMMARY_FROM_NOTES ? summarize(notes, seconds, low, high) : null,
    // The clean file, for the player and the WAV export.
    midi,
    lyrics,
  };
}

// The buffers that the song moves to the page with it: a handful, however
// many tracks.
function transferOf(song) {
  const transfer = [];
  if (song.midi) transfer.push(song.midi.bytes.buffer);
  if (song.notes) {
    const n = song.notes;
    transfer.push(n.time.buffer, n.duration.buffer, n.pitch.buffer, n.velocity.buffer, n.track.buffer);
  }
  if (song.summary) transfer.push(song.summary.cells.buffer);
  return transfer;
}

self.onmessage = (event) => {
  const { id, blob, rewrites, bytes } = event.data;
  let song;
  try {
    song = readSong(blob, rewrites, (judged) => postMessage({ id, type: 'judged', judged }), bytes);
  } catch (error) {
    song = { playable: false, reason: t('reason.notes-unread'), detail: errorText(error) };
  }
  postMessage({ id, type: 'song', picture: song }, transferOf(song));
};
