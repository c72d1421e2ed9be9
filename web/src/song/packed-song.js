// The song as the synthesizer is handed it: the clean MIDI file that the
// song worker wrote from its reading (song/write-midi.js), { bytes,
// tracks: [[start, end] of each track's events] }. It moves between
// threads as one buffer and is read by the synthesizer itself, in its
// worklet or in the WAV worker, so that the page never holds or copies the
// events of a song one by one (a song of two million notes took seven
// seconds of the page's thread to hand over as event objects).

// The number of data bytes of each channel message, by its high nibble.
const CHANNEL_DATA = [0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0];

// What the synthesizer's sequencer takes: a MIDI file's bytes and a name.
export const songFile = (bytes, fileName) => ({ binary: bytes.buffer.slice(bytes.byteOffset,
  bytes.byteOffset + bytes.length), fileName });

// Calls visit(channel, at) for each note-on of the clean track between
// start and end, at its velocity byte (the player's track mix scales
// velocities through it too). The clean file gives every event
// its own status byte and holds no other kind of event than these.
export function noteOns(bytes, start, end, visit) {
  let at = start;
  const number = () => {
    let value = 0;
    let byte;
    do {
      byte = bytes[at];
      at += 1;
      value = value * 128 + (byte & 0x7f);
    } while (byte & 0x80);
    return value;
  };
  while (at < end) {
    number();
    const status = bytes[at];
    at += 1;
    if (status === 0xff || status === 0xf0) {
      if (status === 0xff) at += 1;
      // The length is read first: it moves at past itself.
      const length = number();
      at += length;
    } else {
      if ((status & 0xf0) === 0x90) visit(status & 0x0f, at + 1);
      at += CHANNEL_DATA[status >> 4];
    }
  }
}

// A copy of the clean file in which the given file tracks' notes on the
// given synthesizer channels ([{ track, channel }]) start with a velocity
// of 0, as note-offs, so that they stay silent while every controller,
// program and tempo change still takes effect. tracks are the song
// worker's, each with its channelOffset.
export function withoutNotes(midi, silenced, tracks) {
  const bytes = midi.bytes.slice();
  for (const { track, channel } of silenced) {
    // A track merged with others for the synthesizer is no legend's, and
    // has no mute of its own.
    if (!midi.tracks[track]) continue;
    const offset = tracks[track].channelOffset;
    const [start, end] = midi.tracks[track];
    noteOns(bytes, start, end, (c, at) => {
      if (c + offset === channel) bytes[at] = 0;
    });
  }
  return bytes;
}
