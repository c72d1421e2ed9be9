// A clean MIDI file written from the song as this page reads it, for the
// synthesizer: its own parser drops a whole track where it meets a byte
// it cannot read, and reads SMPTE time as beats, so it is handed only what
// was read, in a form that every parser takes alike. Every event has its
// own status byte; system messages (which a file cannot send anyway) are
// left out; tempo events are those that hold a tempo; each track ends with
// one end of track. The download is never this file: it stays the exact
// conversion.

const MAX_DELTA = 0x0fffffff;
// An empty sequencer-specific meta event, which carries a delta time too
// long for the four bytes that the format allows.
const FILLER = [0xff, 0x7f, 0x00];

// SMPTE time, frames a second times ticks a frame, is written as beats
// that give each tick the same time exactly: a beat of a second's ticks
// at 60 BPM (at most 128 frames of 255 ticks, within the 15 bits that a
// division holds), or, at 29.97 frames a second, of three frames' ticks at
// 100,100 microseconds.
function divisionFor(timing) {
  if (!timing.ticksPerSecond) return { division: timing.ticksPerBeat, tempo: 0 };
  if (timing.frames === 29) return { division: 3 * timing.ticksPerFrame, tempo: 100100 };
  return { division: timing.frames * timing.ticksPerFrame, tempo: 1000000 };
}

// A writer into a buffer that grows as needed; tracks are written one
// after another with startTrack(), events in time order, endTrack().
// finish() returns { bytes, tracks: [[start, end] of each track's events
// in bytes] }.
export function midiWriter(timing, trackCount) {
  let out = new Uint8Array(1 << 12);
  let size = 0;
  let last = 0;
  let start = 0;
  const tracks = [];
  const room = (n) => {
    if (size + n <= out.length) return;
    const grown = new Uint8Array(Math.max(out.length * 2, size + n));
    grown.set(out.subarray(0, size));
    out = grown;
  };
  const put = (b) => {
    room(1);
    out[size] = b;
    size += 1;
  };
  const number = (value) => {
    room(4);
    let shift = 21;
    while (shift > 0 && value < 2 ** shift) shift -= 7;
    for (; shift > 0; shift -= 7) put(0x80 | (Math.floor(value / 2 ** shift) & 0x7f));
    put(value & 0x7f);
  };
  const u32 = (at, value) => {
    out[at] = value >>> 24;
    out[at + 1] = (value >>> 16) & 0xff;
    out[at + 2] = (value >>> 8) & 0xff;
    out[at + 3] = value & 0xff;
  };
  const delta = (tick) => {
    let d = tick - last;
    last = tick;
    for (; d > MAX_DELTA; d -= MAX_DELTA) {
      number(MAX_DELTA);
      for (const b of FILLER) put(b);
    }
    number(d);
  };
  const data = (bytes, from, to, mask) => {
    room(to - from);
    for (let k = from; k < to; k += 1) out[size + k - from] = bytes[k] & mask;
    size += to - from;
  };
  const { division, tempo } = divisionFor(timing);
  room(14);
  out.set([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, trackCount === 1 ? 0 : 1, trackCount >> 8, trackCount & 0xff,
    division >> 8, division & 0xff]);
  size = 14;
  const writer = {
    startTrack() {
      room(8);
      out.set([0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 0], size);
      size += 8;
      start = size;
      last = 0;
      if (tempo > 0 && tracks.length === 0) writer.tempo(0, tempo);
    },
    // A channel message, its data bytes held to seven bits as readers
    // take them.
    channel(tick, status, bytes, from, to) {
      delta(tick);
      put(status);
      data(bytes, from, to, 0x7f);
    },
    // A meta event of type, or system exclusive (F0 or F7) where type is
    // -1, its data as read.
    withLength(tick, status, type, bytes, from, to) {
      delta(tick);
      put(status);
      if (type >= 0) put(type);
      number(to - from);
      data(bytes, from, to, 0xff);
    },
    tempo(tick, us) {
      delta(tick);
      for (const b of [0xff, 0x51, 3, us >> 16, (us >> 8) & 0xff, us & 0xff]) put(b);
    },
    endTrack(tick) {
      delta(tick);
      for (const b of [0xff, 0x2f, 0]) put(b);
      u32(start - 4, size - start);
      tracks.push([start, size]);
    },
    // Where the next event will be written, for the ranges of the file's
    // tracks within the clean file's.
    position: () => size,
    finish: () => ({ bytes: out.slice(0, size), tracks }),
  };
  return writer;
}
