// The core as the npm package streams it: the module inlined in the
// package, compiled once and loaded by the one loader (core.js, the page's
// own, copied in by npm/stage.mjs), and a conversion fed piece by piece.
// This file runs everywhere (Node.js, browsers, workers) and touches no
// file.
import { loadCore } from './core.js';
import moduleBase64 from './qel2mid.wasm.js';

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

// A fresh instance of the module, with what a stream needs of it.
export async function openCore() {
  compiled ??= WebAssembly.compile(moduleBytes());
  const core = await loadCore(await compiled);
  return Object.assign(core, { facts: core.facts() });
}

// One conversion fed piece by piece: the header step on the first bytes
// of a tag, however they arrive, then the core's rewrite of each block,
// whose unsettled tail is carried in front of the next. The sizes of the
// block, the tag and the carry are the core's. emit gets views of the
// module's memory, valid until the next call: a caller that writes them
// out while it waits pushes the header's bytes on their own, since a
// push that holds the header and a block gives two views of one place.
export class Rewriter {
  #core;
  #at;
  #room;
  #head;
  #headSize = 0;
  #held = 0;
  #tail = 0;
  // Undefined until the header step has run; then whether it warned.
  warned = undefined;

  constructor(core) {
    const { block, tag, carry } = core.facts;
    this.#core = core;
    this.#room = block + carry;
    this.#head = new Uint8Array(tag);
    this.#at = core.reserve(this.#room);
    if (this.#at === null) throw new RangeError('qel2mid: no memory for the conversion');
  }

  #header(emit) {
    const memory = this.#core.view(this.#at, this.#room);
    memory.set(this.#head.subarray(0, this.#headSize));
    this.warned = this.#core.header(this.#at, this.#headSize);
    emit(memory.subarray(0, this.#head.length));
  }

  // The unsettled tail of the last block, moved to the front only now,
  // so that the view of that block stays whole until this call.
  #carry(memory) {
    memory.copyWithin(0, this.#tail, this.#tail + this.#held);
    this.#tail = 0;
  }

  push(bytes, emit) {
    let from = 0;
    if (this.warned === undefined) {
      from = Math.min(this.#head.length - this.#headSize, bytes.length);
      this.#head.set(bytes.subarray(0, from), this.#headSize);
      this.#headSize += from;
      if (this.#headSize < this.#head.length) return;
      this.#header(emit);
    }
    const { block } = this.#core.facts;
    while (from < bytes.length) {
      const size = Math.min(block, bytes.length - from);
      const memory = this.#core.view(this.#at, this.#room);
      this.#carry(memory);
      memory.set(bytes.subarray(from, from + size), this.#held);
      const length = this.#held + size;
      const settled = this.#core.rewrite(this.#at, length);
      emit(memory.subarray(0, settled));
      this.#tail = settled;
      this.#held = length - settled;
      from += size;
    }
  }

  // The source is exhausted: a header shorter than a tag still becomes
  // MThd, and an unfinished tag goes out as it stands.
  end(emit) {
    if (this.warned === undefined) this.#header(emit);
    if (this.#held > 0) emit(this.#core.view(this.#at + this.#tail, this.#held));
    this.#held = 0;
    this.#core.release(this.#at);
  }
}
