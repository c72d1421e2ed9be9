// The command-line tool's conversion core, compiled to WebAssembly, behind
// a small interface: the module imports nothing and needs no glue. The
// messages are the ones the core composes for the tool.
import wasmUrl from 'qel2mid-core.wasm?url';

// The module's addresses are 32-bit, and some room is its own.
export const MAX_SOURCE_BYTES = 0xfff00000;

async function instantiate() {
  try {
    return await WebAssembly.instantiateStreaming(fetch(wasmUrl), {});
  } catch (streamingError) {
    // A server that labels .wasm files wrongly still serves the bytes.
    const response = await fetch(wasmUrl);
    if (!response.ok) throw streamingError;
    return WebAssembly.instantiate(await response.arrayBuffer(), {});
  }
}

export async function loadCore() {
  const { instance } = await instantiate();
  const x = instance.exports;
  x._initialize();
  const memory = x.memory;
  // Calls an export that answers in count words of the module's memory.
  function answer(count, call) {
    const result = x.qel2mid_reserve(4 * count);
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
      const address = x.qel2mid_reserve(size);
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
    // The tool's messages for a source that could not be read.
    readFailed(name) {
      const bytes = new TextEncoder().encode(name);
      const address = x.qel2mid_reserve(bytes.length + 1);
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
