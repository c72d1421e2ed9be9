// The command-line tool's conversion core, compiled to WebAssembly: the
// page's own module, inlined so that no bundler needs to be told about a
// file of its own. It imports nothing and needs no glue. This file runs
// everywhere (Node.js, browsers, workers) and touches no file.
import moduleBase64 from './qel2mid.wasm.js';

// The size of one block of the rewrite: the copy's own, large enough that
// the calls into the module cost nothing next to the bytes, small enough
// that a stream of any size converts in constant memory.
const BLOCK = 256 * 1024;
// The most a block leaves unsettled: the start of a tag that the block
// ends too soon to confirm or refute.
const CARRY = 3;
const TAG = 4;

let compiled;

function decode(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let k = 0; k < text.length; k += 1) bytes[k] = text.charCodeAt(k);
  return bytes;
}

// The module's bytes, as the page loads them.
export function moduleBytes() {
  return decode(moduleBase64);
}

// A fresh instance of the module, so that each conversion owns its memory
// and an abandoned one goes away whole with its last reference.
export async function openCore() {
  compiled ??= WebAssembly.compile(moduleBytes());
  const instance = await WebAssembly.instantiate(await compiled, {});
  const x = instance.exports;
  x._initialize();
  return x;
}

// One conversion fed piece by piece: the header step on the first four
// bytes, however they arrive, then the core's rewrite of each block, whose
// unsettled tail is carried in front of the next. emit gets views of the
// module's memory, valid until the next call.
export class Rewriter {
  #x;
  #at;
  #head = new Uint8Array(TAG);
  #headSize = 0;
  #held = 0;
  // Undefined until the header step has run; then whether it warned.
  warned = undefined;

  constructor(core) {
    this.#x = core;
    this.#at = core.qel2mid_reserve(BLOCK + CARRY) >>> 0;
    if (this.#at === 0) throw new RangeError('qel2mid: no memory for the conversion');
  }

  #memory() {
    return new Uint8Array(this.#x.memory.buffer, this.#at, BLOCK + CARRY);
  }

  #header(emit) {
    const memory = this.#memory();
    memory.set(this.#head.subarray(0, this.#headSize));
    this.warned = this.#x.qel2mid_stream_header(this.#at, this.#headSize) !== 0;
    emit(memory.subarray(0, TAG));
  }

  push(bytes, emit) {
    let from = 0;
    if (this.warned === undefined) {
      from = Math.min(TAG - this.#headSize, bytes.length);
      this.#head.set(bytes.subarray(0, from), this.#headSize);
      this.#headSize += from;
      if (this.#headSize < TAG) return;
      this.#header(emit);
    }
    while (from < bytes.length) {
      const size = Math.min(BLOCK, bytes.length - from);
      const memory = this.#memory();
      memory.set(bytes.subarray(from, from + size), this.#held);
      const length = this.#held + size;
      const settled = this.#x.qel2mid_stream_rewrite(this.#at, length) >>> 0;
      emit(memory.subarray(0, settled));
      memory.copyWithin(0, settled, length);
      this.#held = length - settled;
      from += size;
    }
  }

  // The source is exhausted: a header shorter than four bytes still
  // becomes MThd, and an unfinished tag goes out as it stands.
  end(emit) {
    if (this.warned === undefined) this.#header(emit);
    if (this.#held > 0) emit(this.#memory().subarray(0, this.#held));
    this.#held = 0;
    this.#x.qel2mid_release(this.#at);
  }
}

// How a run can end, numbered as the core's Run_ending.
export const ENDINGS = {
  usage: 0,
  notFound: 1,
  sameFile: 2,
  noDestination: 3,
  readFailed: 4,
  writeFailed: 5,
  complete: 6,
};

// The messages the tool prints for a run that ended so, as bytes, and the
// status that ends its process, both from the core. The names are the
// ones given, UTF-8.
export function runMessages(core, ending, warned, source, destination) {
  const encoder = new TextEncoder();
  const names = [source, destination].map((name) => encoder.encode(name ?? ''));
  const room = 8 + names[0].length + 1 + names[1].length + 1;
  const at = core.qel2mid_reserve(room) >>> 0;
  if (at === 0) throw new RangeError('qel2mid: no memory for the messages');
  try {
    const memory = new Uint8Array(core.memory.buffer, at, room);
    memory.fill(0);
    memory.set(names[0], 8);
    memory.set(names[1], 8 + names[0].length + 1);
    const status = core.qel2mid_stream_messages(ending, warned ? 1 : 0, at + 8, at + 8 + names[0].length + 1, at);
    const [address, size] = new Uint32Array(core.memory.buffer, at, 2);
    return { status, text: new Uint8Array(core.memory.buffer, address, size).slice() };
  } finally {
    core.qel2mid_release(at);
  }
}
