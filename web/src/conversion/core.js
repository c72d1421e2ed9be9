// The command-line tool's conversion core, compiled to WebAssembly, behind
// a small interface: the module imports nothing and needs no glue. The
// messages are the ones the core composes for the tool. This is the one
// loader of the module: the page imports it, and npm/stage.mjs copies it
// into the npm package, whose stream and command use it too. It runs
// everywhere (browsers, workers, Node.js) and touches no file.
// The page compiles the module and hands it over, since a worker started
// from a blob: address has no address of its own to fetch it from; the
// npm package compiles its inlined copy.

// The module's addresses are 32-bit, and some room is its own.
export const MAX_SOURCE_BYTES = 0xfff00000;

// Names for the core's Run_ending numbers, in the order of outcome.h, in
// which qel2mid_stream_facts gives them.
const ENDING_NAMES = ['usage', 'notFound', 'sameFile', 'noDestination', 'readFailed', 'writeFailed', 'complete'];

// A fresh instance of the compiled module, so that each conversion owns
// its memory and an abandoned one goes away whole with its last reference.
export async function loadCore(module) {
  const instance = await WebAssembly.instantiate(module, {});
  const x = instance.exports;
  x._initialize();
  const memory = x.memory;
  // Every address is read unsigned: past 2 GiB, WebAssembly's i32 reaches
  // JavaScript as a negative number.
  const reserve = (size) => x.qel2mid_reserve(size) >>> 0;
  // Calls an export that answers in count words of the module's memory.
  function answer(count, call) {
    const result = reserve(4 * count);
    if (result === 0) throw new RangeError('no room for the result');
    try {
      call(result);
      return Array.from(new Uint32Array(memory.buffer, result, count));
    } finally {
      x.qel2mid_release(result);
    }
  }
  const text = (address, size) => new TextDecoder().decode(new Uint8Array(memory.buffer, address, size));
  return {
    // Room for a source of size bytes inside the module, or null when its
    // memory cannot grow that far.
    reserve(size) {
      const address = reserve(size);
      return address === 0 ? null : address;
    },
    release(address) {
      x.qel2mid_release(address);
    },
    // A fresh view each time: the memory's buffer is replaced whenever the
    // module's memory grows.
    view(address, size) {
      return new Uint8Array(memory.buffer, address, size);
    },
    // Converts the source at address in place; returns the converted size,
    // whether the header check failed (the tool's warning) and the tool's
    // messages for the run.
    convert(address, size) {
      const [outSize, warned, at, length] = answer(4, (result) => x.qel2mid_convert(address, size, result));
      return { outSize, warned: warned !== 0, messages: text(at, length) };
    },
    // Where the last conversion rewrote a track tag: { offsets, in the
    // file and in order (the first 65,536), total }.
    rewrites() {
      const [at, kept, total] = answer(3, (result) => x.qel2mid_rewrites(result));
      return { offsets: new Uint32Array(memory.buffer, at, kept).slice(), total };
    },
    // What a stream needs of the core: the block the copy reads at a
    // time, the header step's read, the most a block leaves unsettled,
    // and the run's endings by name.
    facts() {
      const [block, tag, carry, ...numbers] = answer(3 + ENDING_NAMES.length, (result) => x.qel2mid_stream_facts(result));
      return { block, tag, carry, endings: Object.fromEntries(ENDING_NAMES.map((name, k) => [name, numbers[k]])) };
    },
    // The header step on the size bytes at address, which has room for
    // the tag; true when the header check failed (the tool's warning).
    header(address, size) {
      return x.qel2mid_stream_header(address, size) !== 0;
    },
    // Rewrites the block at address in place; returns how many leading
    // bytes are settled, the rest being the start of a tag.
    rewrite(address, size) {
      return x.qel2mid_stream_rewrite(address, size) >>> 0;
    },
    // The tool's messages for a run that ended so, as bytes, and the
    // status that ends its process. The names are bytes as given, which
    // need not be UTF-8.
    runMessages(ending, warned, source, destination) {
      const names = [source, destination].map((name) => name ?? new Uint8Array(0));
      const room = names[0].length + 1 + names[1].length + 1;
      const at = reserve(room);
      if (at === 0) throw new RangeError('no room for the names');
      try {
        const view = new Uint8Array(memory.buffer, at, room);
        view.fill(0);
        view.set(names[0]);
        view.set(names[1], names[0].length + 1);
        let status;
        const [address, size] = answer(2, (result) => {
          status = x.qel2mid_stream_messages(ending, warned ? 1 : 0, at, at + names[0].length + 1, result);
        });
        return { status, text: new Uint8Array(memory.buffer, address, size).slice() };
      } finally {
        x.qel2mid_release(at);
      }
    },
    // The tool's messages for a source that could not be read.
    readFailed(name) {
      const bytes = new TextEncoder().encode(name);
      const address = reserve(bytes.length + 1);
      if (address === 0) throw new RangeError('no room for the name');
      try {
        const view = new Uint8Array(memory.buffer, address, bytes.length + 1);
        view.set(bytes);
        view[bytes.length] = 0;
        const [at, length] = answer(2, (result) => x.qel2mid_read_failed(address, result));
        return text(at, length);
      } finally {
        x.qel2mid_release(address);
      }
    },
  };
}
