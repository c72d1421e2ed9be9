// The command-line tool's conversion core, compiled to WebAssembly, behind
// a small interface: the module imports nothing and needs no glue.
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

function cString(memory, address) {
  const bytes = new Uint8Array(memory.buffer, address);
  const end = bytes.indexOf(0);
  return new TextDecoder().decode(bytes.subarray(0, end));
}

export async function loadCore() {
  const { instance } = await instantiate();
  const x = instance.exports;
  x._initialize();
  const memory = x.memory;
  const texts = {
    notQel: cString(memory, x.qel2mid_text(0)),
    complete: cString(memory, x.qel2mid_text(1)),
    readError: cString(memory, x.qel2mid_text(2)),
  };
  return {
    texts,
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
    // Converts the source at address in place; returns the converted size
    // and whether the header check failed, the tool's warning.
    convert(address, size) {
      const result = x.qel2mid_reserve(8);
      if (result === 0) throw new RangeError('no room for the result');
      x.qel2mid_convert(address, size, result);
      const [outSize, warned] = new Uint32Array(memory.buffer, result, 2);
      x.qel2mid_release(result);
      return { outSize, warned: warned !== 0 };
    },
  };
}
