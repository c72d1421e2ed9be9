// One reading of each converted song, by rules a musician can rely on, and
// the only one: the row's words, the picture, the inspector, the player
// and the exports all take what it gives. It is a plain walk of the bytes,
// with no page and no synthesizer, so that it runs in a worker and in node
// alike, and its work and memory follow the file, never what an event
// claims: an event that claims more bytes than its track holds ends the
// track's reading there.
import { judgeMidi } from './playable.js';
import { clockOf, tempoList, tempoMap, timingOf } from './song-time.js';
import { readNotes } from './song-notes.js';
import { channelOffsets, instruments } from './programs.js';
import { scanTrack, songGather } from './track-scan.js';
import { mergeTracks } from './merge-tracks.js';
import { midiWriter } from './write-midi.js';

// A song past its budget of time or notes is not read further: it is too
// large to read here, and says so.
export class TooLarge extends Error {
  constructor(what) {
    super(`the song is too large to read here (${what})`);
    this.tooLarge = true;
  }
}

// The budget: time, notes, events (each walk of the song counts them once;
// two million notes with their note-offs are four million events), and
// the tempo and program changes that the reader sorts.
export const LIMITS = { ms: 10000, notes: 4000000, events: 10000000, changes: 1000000 };

// The budget of one reading: the time is looked at every 65,536 events.
function budgetOf(limits = {}) {
  const { ms, notes, events, changes } = { ...LIMITS, ...limits };
  const now = limits.now || (() => performance.now());
  const deadline = now() + ms;
  let steps = 0;
  let total = 0;
  return {
    step() {
      steps += 1;
      if ((steps & 0xffff) !== 0) return;
      if (now() > deadline) throw new TooLarge(`more than ${ms} ms`);
      if (steps > 2 * events) throw new TooLarge(`more than ${events} events`);
    },
    notes(n) {
      total += n;
      if (total > notes) throw new TooLarge(`more than ${notes} notes`);
    },
    changes(n) {
      if (n > changes) throw new TooLarge(`more than ${changes} tempo or program changes`);
    },
  };
}

// The tracks that the player can mute one by one are the first
// SYNTH_TRACKS with notes, which the legend names. In a song of many more
// tracks than that, the others are merged into one for the synthesizer
// (merge-tracks.js), unless the song names MIDI ports, which the
// synthesizer assigns track by track. Returns merged[track].
export const SYNTH_TRACKS = 256;

function mergedTracks(tracks) {
  const none = tracks.map(() => false);
  if (tracks.length <= 2 * SYNTH_TRACKS || tracks.some((t) => t.ports.length > 0)) return none;
  let named = 0;
  return tracks.map((t) => {
    if (t.notes === 0 || named >= SYNTH_TRACKS) return true;
    named += 1;
    return false;
  });
}

function pitchRange(notes) {
  let low = 127;
  let high = 0;
  for (let k = 0; k < notes.count; k += 1) {
    low = Math.min(low, notes.pitch[k]);
    high = Math.max(high, notes.pitch[k]);
  }
  return { low, high };
}

// The lyric events of every track, in time order (file order within a
// tick), each as { seconds, bytes }: the page decodes their text.
function lyricsOf(lyrics, clock) {
  return lyrics.map((lyric, k) => ({ ...lyric, k }))
    .sort((a, b) => a.tick - b.tick || a.k - b.k)
    .map(({ tick, bytes }) => ({ seconds: clock(tick), bytes }));
}

const channelList = (mask) => Array.from({ length: 16 }, (_, c) => c).filter((c) => mask & (1 << c));

// What the inspector says of the song's time.
function timeFacts(timing, map, gathered) {
  return {
    smpte: timing.ticksPerSecond ? { frames: timing.frames, ticksPerFrame: timing.ticksPerFrame } : null,
    tempos: tempoList(timing, map),
    tempo: gathered.firstTempo > 0 ? 6e7 / gathered.firstTempo : 120,
    timeSignature: gathered.timeSignature ?? '4/4',
    key: gathered.key,
  };
}

// Reads the song of header ({ format, division }) and its tracks' bytes.
// limits is { ms, notes, events, changes, now }, LIMITS where not given; a song past them
// throws TooLarge. Returns { playable: false, reason } where its timing
// gives no time, else { playable: true, facts (what the inspector shows,
// and the events read in all),
// seconds, notes (flat arrays), low, high, midi: { bytes, tracks } (the
// clean file for the synthesizer, and where each file track's events lie
// in it, null for a track merged with others, which has no mute of its
// own), lyrics: [{ seconds, bytes }] }.
export function readTracks(header, bodies, limits) {
  const timing = timingOf(header.division);
  if (timing.reason) return { playable: false, reason: timing.reason };
  const budget = budgetOf(limits);
  const gathered = songGather();
  let offset = 0;
  const scanned = bodies.map((bytes, index) => {
    // Format 2 plays its tracks one after another.
    const track = scanTrack(bytes, index, header.format === 2 ? offset : 0, gathered, budget);
    offset = track.endTick;
    return track;
  });
  budget.changes(gathered.tempoTicks.length);
  budget.changes(gathered.programs.tick.length);
  const endTick = scanned.reduce((most, t) => Math.max(most, t.endTick), 0);
  const map = tempoMap(timing, gathered.tempoTicks, gathered.tempoUs);
  const clock = clockOf(timing, map);
  const seconds = clock(endTick);
  const count = scanned.reduce((sum, t) => sum + t.notes, 0);
  const sequential = header.format === 2;
  const merged = sequential ? scanned.map(() => false) : mergedTracks(scanned);
  const kept = merged.filter((m) => !m).length;
  const writers = {
    file: midiWriter(timing, sequential ? 1 : kept + (kept < bodies.length ? 1 : 0)),
    scratch: midiWriter({ ticksPerBeat: 1 }, 1),
  };
  const song = {
    tracks: scanned, clock, seconds, smpte: Boolean(timing.ticksPerSecond), endTick, notes: count, merged, sequential,
  };
  const { notes, ranges } = readNotes(bodies, song, writers, budget);
  if (kept < bodies.length) {
    const mergedEnd = scanned.reduce((most, t, k) => (merged[k] ? Math.max(most, t.endTick) : most), 0);
    mergeTracks(writers.file, writers.scratch.finish(), mergedEnd);
  }
  const offsets = channelOffsets(scanned);
  const named = instruments(scanned, gathered.programs, offsets);
  const tracks = scanned.map((t, k) => {
    const channels = channelList(t.channelMask);
    return {
      name: t.name, nameBytes: t.nameBytes, notes: t.notes, instrument: named[k], channels,
      // Every other instrument that the track's program changes choose.
      others: [...new Set(t.programs)].filter((name) => name !== '' && name !== named[k]),
      // The synthesizer's channels of the track, for the player's mutes (a
      // file with MIDI ports uses more than sixteen).
      synthChannels: channels.map((c) => c + offsets[k]), channelOffset: offsets[k],
      stop: t.stop, readBytes: t.readBytes,
    };
  });
  return {
    playable: true,
    facts: {
      format: header.format, division: header.division, tracks, ...timeFacts(timing, map, gathered),
      events: scanned.reduce((sum, t) => sum + t.events, 0),
    },
    seconds,
    notes,
    ...pitchRange(notes),
    midi: { bytes: writers.file.finish().bytes, tracks: ranges },
    lyrics: lyricsOf(gathered.lyrics, clock),
  };
}

// The song of a whole converted file in memory, judged as the page judges
// it: { playable: false, reason } or readTracks' reading, with the chunk
// walk's trailing bytes and cut-short words. For tests and the fuzzer; the
// song worker reads a file too large to hold whole in slices.
export function readMidi(bytes, limits) {
  const judged = judgeMidi(bytes.length, (at, n) => bytes.subarray(at, at + n));
  if (!judged.playable) return judged;
  const bodies = judged.tracks.map(([start, end]) => bytes.subarray(start, end));
  const read = readTracks(judged.header, bodies, limits);
  return read.playable ? { ...read, trailing: judged.trailing, cutShort: judged.cutShort } : read;
}
