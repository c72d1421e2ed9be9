// What a parsed song holds, as a musician reads it: each track's notes,
// instrument and channels, the tempo map, the first time and key
// signatures. Times are read from the sorted tempo map, the way MIDI
// software reckons them.
import { instrumentName } from './instruments.js';

// A drum hit with no note-off is drawn this long.
export const DRUM_HIT_SECONDS = 0.15;

const NOTE_ON = 0x90;
const NOTE_OFF = 0x80;
const PROGRAM = 0xc0;
const TEMPO = 0x51;
const TIME_SIGNATURE = 0x58;
const KEY_SIGNATURE = 0x59;

// Ticks to seconds through the tempo map, one change after another:
// each change's start in seconds, found by a binary search.
function clockOf(midi) {
  const changes = [...midi.tempoChanges].reverse();
  const starts = [0];
  for (let k = 1; k < changes.length; k += 1) {
    const prev = changes[k - 1];
    starts.push(starts[k - 1] + ((changes[k].ticks - prev.ticks) * 60) / (prev.tempo * midi.timeDivision));
  }
  return (ticks) => {
    let lo = 0;
    let hi = changes.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (changes[mid].ticks <= ticks) lo = mid;
      else hi = mid - 1;
    }
    return starts[lo] + ((ticks - changes[lo].ticks) * 60) / (changes[lo].tempo * midi.timeDivision);
  };
}

const KEYS_MAJOR = ['C♭', 'G♭', 'D♭', 'A♭', 'E♭', 'B♭', 'F', 'C', 'G', 'D', 'A', 'E', 'B', 'F♯', 'C♯'];
const KEYS_MINOR = ['A♭', 'E♭', 'B♭', 'F', 'C', 'G', 'D', 'A', 'E', 'B', 'F♯', 'C♯', 'G♯', 'D♯', 'A♯'];

function keyName(data) {
  const sharps = (data[0] << 24) >> 24;
  if (sharps < -7 || sharps > 7) return null;
  return data[1] === 1 ? `${KEYS_MINOR[sharps + 7]} minor` : `${KEYS_MAJOR[sharps + 7]} major`;
}

// The first tempo, time and key signature in file order (the first
// track's first, as readers that take the first one take it).
function firstMeta(midi) {
  const found = {};
  for (const track of midi.tracks) {
    for (const event of track.events) {
      const { statusByte: s, data } = event;
      if (s === TEMPO && found.tempo === undefined && data.length >= 3) {
        found.tempo = 6e7 / ((data[0] << 16) | (data[1] << 8) | data[2]);
      } else if (s === TIME_SIGNATURE && found.time === undefined && data.length >= 2) {
        found.time = `${data[0]}/${2 ** data[1]}`;
      } else if (s === KEY_SIGNATURE && found.key === undefined && data.length >= 2) {
        found.key = keyName(data);
      }
    }
  }
  return { tempo: found.tempo ?? 120, timeSignature: found.time ?? '4/4', key: found.key ?? null };
}

// A growing set of flat arrays for the notes of every track.
function noteStore() {
  const rows = { time: [], duration: [], pitch: [], velocity: [], track: [] };
  return {
    rows,
    add(time, pitch, velocity, track) {
      rows.time.push(time);
      rows.duration.push(-1);
      rows.pitch.push(pitch);
      rows.velocity.push(velocity / 127);
      rows.track.push(track);
      return rows.time.length - 1;
    },
    typed() {
      return {
        count: rows.time.length,
        time: Float64Array.from(rows.time),
        duration: Float64Array.from(rows.duration),
        pitch: Uint8Array.from(rows.pitch),
        velocity: Float32Array.from(rows.velocity),
        track: Uint16Array.from(rows.track),
      };
    },
  };
}

// One track's notes into the store, each note-off ending the earliest
// sounding note of its key and channel; its facts for the inspector.
function readTrack(track, index, seconds, store, songEnd) {
  const open = new Map();
  const channels = new Set();
  let notes = 0;
  let instrument = null;
  for (const event of track.events) {
    const kind = event.statusByte & 0xf0;
    if (event.statusByte < 0x80 || event.statusByte >= 0xf0) continue;
    const channel = event.statusByte & 0x0f;
    channels.add(channel);
    if (kind === PROGRAM && instrument === null) instrument = instrumentName(channel, event.data[0]);
    if (kind !== NOTE_ON && kind !== NOTE_OFF) continue;
    const key = channel * 128 + event.data[0];
    const on = kind === NOTE_ON && event.data[1] > 0;
    if (on) {
      notes += 1;
      if (!open.has(key)) open.set(key, []);
      open.get(key).push({ k: store.add(seconds(event.ticks), event.data[0], event.data[1], index), channel });
    } else if (open.get(key)?.length) {
      const { k } = open.get(key).shift();
      store.rows.duration[k] = seconds(event.ticks) - store.rows.time[k];
    }
  }
  // Notes never ended: a drum hit is drawn short, any other note sounds
  // on to the song's end, as players hold it.
  for (const list of open.values()) {
    for (const { k, channel } of list) {
      store.rows.duration[k] = channel === 9 ? DRUM_HIT_SECONDS : Math.max(0, songEnd - store.rows.time[k]);
    }
  }
  return { notes, instrument: instrument ?? '', channels: [...channels].sort((a, b) => a - b) };
}

// The facts of the parsed song; names are the tracks' names as the file
// holds them.
export function songFacts(midi, names) {
  const seconds = clockOf(midi);
  const songEnd = midi.duration;
  const store = noteStore();
  const tracks = midi.tracks.map((track, index) => {
    const offset = midi.portChannelOffsetMap[track.port] || 0;
    const facts = readTrack(track, index, seconds, store, songEnd);
    // The synthesizer's channels of the track, for the player's mutes (a
    // file with MIDI ports uses more than sixteen).
    return { name: names[index] ?? '', ...facts, synthChannels: facts.channels.map((c) => c + offset) };
  });
  const notes = store.typed();
  let low = 127;
  let high = 0;
  for (let k = 0; k < notes.count; k += 1) {
    low = Math.min(low, notes.pitch[k]);
    high = Math.max(high, notes.pitch[k]);
  }
  // The map as it holds: of changes at one tick, only the last counts.
  const tempos = [...midi.tempoChanges].reverse()
    .filter((change, k, all) => all[k + 1]?.ticks !== change.ticks)
    .map((change) => ({ seconds: seconds(change.ticks), bpm: change.tempo }));
  return {
    division: midi.timeDivision,
    tracks,
    tempos,
    ...firstMeta(midi),
    notes: { notes, low, high },
  };
}
