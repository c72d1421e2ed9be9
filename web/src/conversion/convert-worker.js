// Converts the files it is given, one after another, off the page's
// thread, so that the page stays responsive however large the file: reads
// each into the core's memory with progress and converts it there. Its
// notes are read elsewhere, after the download is offered.
//
// The page hands over files in batches and hears of them in batches: in a
// batch of thousands of tiny files, a message each way for each file kept
// the page's thread busy with messages alone. A small file is read whole
// at once with the others of its batch, since each read waits for the
// browser's process and reads asked for together are answered together;
// a large one is streamed alone, with progress, and what came before it
// is told first.
import { loadCore, MAX_SOURCE_BYTES } from './core.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// The page hands over the compiled module before the first file.
let corePromise = null;

function tooLarge(file) {
  // The size as a string, written as the English words always wrote it.
  return t('convert.too-large', { name: file.name, mib: (file.size / (1 << 20)).toFixed(0) });
}

// Progress is sent at most this often, so that a large file's messages do
// not crowd the page's thread.
const PROGRESS_EVERY_BYTES = 1 << 20;

// Reads the whole file into the core's memory at address. A stream is the
// fastest way Chromium has (measured: 76 ms for 64 MiB, against 109 to 218
// ms in slices of 16 to 1 MiB), and it gives the bar its steps.
async function readInto(core, file, address, index) {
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
      postMessage({ id: batchId, type: 'progress', index, done: offset, total: file.size });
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

// Files up to this size are read whole, together with the small files
// that follow them, up to READ_AHEAD_BYTES in all, rather than streamed.
// A file is never read before the large file ahead of it is done: it is
// read when its turn comes, as the user expects of a file chosen and then
// taken away.
const WHOLE_READ_BYTES = 1 << 20;
const READ_AHEAD_BYTES = 16 << 20;

// Reads the file into the core's memory at address: from the bytes read
// already (a small file's whole read, which may have failed), else by
// its stream.
async function fill(core, file, address, index, early) {
  if (!early) return readInto(core, file, address, index);
  const bytes = new Uint8Array(await early);
  if (bytes.length !== file.size) throw new Error('the file changed while it was read');
  return core.view(address, bytes.length).set(bytes);
}

async function convert(file, index, early) {
  const core = await corePromise;
  const base = { inSize: file.size };
  const address = file.size > MAX_SOURCE_BYTES ? null : core.reserve(file.size);
  if (address === null) {
    return { ...base, ok: false, problem: { kind: 'too-large', text: tooLarge(file) }, messages: '' };
  }
  try {
    const started = performance.now();
    try {
      await fill(core, file, address, index, early);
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
    // A small result's bytes go with it, for its song to be read from
    // without reading the Blob back.
    const bytes = outSize <= WHOLE_READ_BYTES ? output.slice() : null;
    const made = performance.now();
    return {
      ...base,
      ok: true,
      warned,
      outSize,
      messages,
      rewrites,
      blob,
      bytes,
      timings: { read: read - started, convert: converted - read, output: made - converted },
    };
  } finally {
    core.release(address);
  }
}

// A failure said in words: a script's error text means nothing to the
// user, and is kept only for whoever looks into the page.
function failure(file, error) {
  return {
    ok: false,
    inSize: file.size,
    messages: '',
    problem: {
      kind: 'failure',
      text: t('convert.failed', { name: file.name }),
      detail: errorText(error),
    },
  };
}

// The batch being converted, whose id each message carries.
let batchId = 0;

// Starts the whole reads of the small files from first on, up to the
// next large one or READ_AHEAD_BYTES.
function readAhead(files, small, early, first) {
  let bytes = 0;
  for (let k = first; k < files.length && small[k] && early[k] === null; k += 1) {
    if (k > first && bytes + files[k].size > READ_AHEAD_BYTES) break;
    bytes += files[k].size;
    early[k] = files[k].arrayBuffer();
    // Its failure is met when the file's turn comes.
    early[k].catch(() => {});
  }
}

// Results gathered are told at least this often, so that a batch of
// larger files offers its first downloads soon.
const TELL_EVERY_MS = 100;

// Converts the batch, telling its results in order: those gathered so far
// go before a large file is streamed, or once TELL_EVERY_MS has passed,
// and the rest at the end.
async function convertBatch(files) {
  const small = files.map((file) => file.size <= WHOLE_READ_BYTES);
  const early = files.map(() => null);
  let told = 0;
  let toldAt = performance.now();
  const results = [];
  const tell = () => {
    toldAt = performance.now();
    if (results.length === told) return;
    const batch = results.slice(told);
    const moved = batch.filter((result) => result.bytes).map((result) => result.bytes.buffer);
    postMessage({ id: batchId, type: 'results', from: told, results: batch }, moved);
    told = results.length;
  };
  for (const [k, file] of files.entries()) {
    if (!small[k] || performance.now() - toldAt > TELL_EVERY_MS) tell();
    if (small[k] && early[k] === null) readAhead(files, small, early, k);
    try {
      results.push(await convert(file, k, early[k]));
    } catch (error) {
      results.push(failure(file, error));
    }
  }
  tell();
}

self.onmessage = async (event) => {
  if (event.data.type === 'core') {
    corePromise = loadCore(event.data.module);
    return;
  }
  batchId = event.data.id;
  await convertBatch(event.data.files);
  postMessage({ id: batchId, type: 'done' });
};
