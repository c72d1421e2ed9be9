// Converts one file at a time, off the page's thread, so that the page
// stays responsive however large the file: reads it into the core's memory
// with progress, converts it there and reads the notes for the picture.
import { Midi } from '@tonejs/midi';
import { loadCore, MAX_SOURCE_BYTES } from './core.js';
import { aboutFile, conversionMessages } from './messages.js';

const corePromise = loadCore();

function tooLarge(file) {
  const mib = (file.size / (1 << 20)).toFixed(0);
  return (
    `${file.name} is too large for this browser's memory (${mib} MiB). ` +
    'Convert it with the qel2mid command instead.'
  );
}

// Progress is sent at most this often, so that a large file's messages do
// not crowd the page's thread.
const PROGRESS_EVERY_BYTES = 1 << 20;

// Reads the whole file into the core's memory at address. A stream is the
// fastest way Chromium has (measured: 76 ms for 64 MiB, against 109 to 218
// ms in slices of 16 to 1 MiB), and it gives the bar its steps.
async function readInto(core, file, address, id) {
  const reader = file.stream().getReader();
  let offset = 0;
  let reported = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (offset + value.length > file.size) throw new Error('the file grew while it was read');
    core.view(address + offset, value.length).set(value);
    offset += value.length;
    if (offset - reported >= PROGRESS_EVERY_BYTES) {
      reported = offset;
      postMessage({ id, type: 'progress', done: offset, total: file.size });
    }
  }
  if (offset !== file.size) throw new Error('the file shrank while it was read');
}

// The MIDI reader takes a file cut short for a shorter song, so the chunks
// are walked first: a header of the standard's size, then chunks that each
// fit in the file, as many tracks as the header promises.
function chunkProblem(bytes) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 14 || tag(0) !== 'MThd' || data.getUint32(4) < 6) {
    return 'it does not begin with a whole MIDI header';
  }
  const promised = data.getUint16(10);
  let at = 8 + data.getUint32(4);
  let tracks = 0;
  while (at < bytes.length) {
    if (at + 8 > bytes.length) return 'it ends in the middle of a chunk';
    const length = data.getUint32(at + 4);
    if (at + 8 + length > bytes.length) {
      return `it is cut short: a chunk of ${length} bytes has only ${bytes.length - at - 8}`;
    }
    if (tag(at) === 'MTrk') tracks += 1;
    at += 8 + length;
  }
  if (tracks < promised) return `its header promises ${promised} tracks but it holds ${tracks}`;
  return null;
}

// The notes, for the picture and the player, as flat arrays that can be
// moved to the page without copying.
function readNotes(bytes) {
  const problem = chunkProblem(bytes);
  if (problem) return { playable: false, reason: problem };
  let midi;
  try {
    midi = new Midi(bytes);
  } catch (error) {
    const detail = error && error.message ? `: ${error.message}` : '';
    return { playable: false, reason: `the MIDI reader could not read it${detail}` };
  }
  let count = 0;
  for (const track of midi.tracks) count += track.notes.length;
  const time = new Float64Array(count);
  const duration = new Float64Array(count);
  const pitch = new Uint8Array(count);
  const velocity = new Float32Array(count);
  const track = new Uint16Array(count);
  let k = 0;
  midi.tracks.forEach((t, index) => {
    for (const note of t.notes) {
      time[k] = note.time;
      duration[k] = note.duration;
      pitch[k] = note.midi;
      velocity[k] = note.velocity;
      track[k] = index;
      k += 1;
    }
  });
  return {
    playable: true,
    notes: { count, time, duration, pitch, velocity, track },
    tracks: midi.tracks.map((t) => t.name || ''),
    seconds: count === 0 ? 0 : midi.duration,
  };
}

async function convert(id, file) {
  const core = await corePromise;
  const base = { id, type: 'done', inSize: file.size };
  const address = file.size > MAX_SOURCE_BYTES ? null : core.reserve(file.size);
  if (address === null) {
    return { ...base, ok: false, tooLarge: tooLarge(file), messages: '' };
  }
  try {
    const started = performance.now();
    try {
      await readInto(core, file, address, id);
    } catch {
      // As the tool reports a source that fails to read.
      return { ...base, ok: false, messages: aboutFile(core.texts.readError, file.name) };
    }
    const read = performance.now();
    const { outSize, warned } = core.convert(address, file.size);
    const converted = performance.now();
    const output = core.view(address, outSize);
    const blob = new Blob([output], { type: 'audio/midi' });
    const made = performance.now();
    const picture = readNotes(output);
    const transfer = picture.playable
      ? [picture.notes.time.buffer, picture.notes.duration.buffer, picture.notes.pitch.buffer,
         picture.notes.velocity.buffer, picture.notes.track.buffer]
      : [];
    return {
      message: {
        ...base,
        ok: true,
        outSize,
        messages: conversionMessages(core.texts, warned),
        blob,
        picture,
        timings: { read: read - started, convert: converted - read, output: made - converted },
      },
      transfer,
    };
  } finally {
    core.release(address);
  }
}

self.onmessage = async (event) => {
  const { id, file } = event.data;
  let reply;
  try {
    reply = await convert(id, file);
  } catch (error) {
    reply = {
      id,
      type: 'done',
      ok: false,
      inSize: file.size,
      messages: '',
      failure: `The page could not convert ${file.name}: ${error && error.message ? error.message : error}`,
    };
  }
  if (reply.message) {
    postMessage(reply.message, reply.transfer);
  } else {
    postMessage(reply);
  }
};
