// Converts one file at a time, off the page's thread, so that the page
// stays responsive however large the file: reads it into the core's memory
// with progress and converts it there. Its notes are read elsewhere, after
// the download is offered.
import { loadCore, MAX_SOURCE_BYTES } from './core.js';
import { errorText } from '../shell/words.js';

// The page hands over the compiled module before the first file.
let corePromise = null;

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

// Chromium refuses a Blob part of 2 GiB or so, so a large result is
// handed over in pieces.
const PIECE_BYTES = 256 << 20;
function pieces(bytes) {
  const out = [];
  for (let at = 0; at < bytes.length; at += PIECE_BYTES) out.push(bytes.subarray(at, at + PIECE_BYTES));
  return out;
}

async function convert(id, file) {
  const core = await corePromise;
  const base = { id, type: 'done', inSize: file.size };
  const address = file.size > MAX_SOURCE_BYTES ? null : core.reserve(file.size);
  if (address === null) {
    return { ...base, ok: false, problem: { kind: 'too-large', text: tooLarge(file) }, messages: '' };
  }
  try {
    const started = performance.now();
    try {
      await readInto(core, file, address, id);
    } catch {
      // As the tool reports a source that fails to read.
      return { ...base, ok: false, unreadable: true, messages: core.readFailed(file.name) };
    }
    const read = performance.now();
    const { outSize, warned, messages } = core.convert(address, file.size);
    const rewrites = core.rewrites();
    const converted = performance.now();
    const output = core.view(address, outSize);
    const blob = new Blob(pieces(output), { type: 'audio/midi' });
    const made = performance.now();
    return {
      ...base,
      ok: true,
      warned,
      outSize,
      messages,
      rewrites,
      blob,
      timings: { read: read - started, convert: converted - read, output: made - converted },
    };
  } finally {
    core.release(address);
  }
}

self.onmessage = async (event) => {
  if (event.data.type === 'core') {
    corePromise = loadCore(event.data.module);
    return;
  }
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
      // Said in words: a script's error text means nothing to the user,
      // and is kept only for whoever looks into the page.
      problem: {
        kind: 'failure',
        text: `The page could not convert ${file.name}. Convert it with the qel2mid command instead.`,
        detail: errorText(error),
      },
    };
  }
  postMessage(reply);
};
