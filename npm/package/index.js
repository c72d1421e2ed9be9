// qel2mid for programs: the tool's conversion of a Qel file into a
// Standard MIDI File, in memory or as a stream, with the tool's own core.
import { openCore, Rewriter } from './stream.js';

function checked(bytes) {
  if (!(bytes instanceof Uint8Array)) throw new TypeError('qel2mid: a source must be a Uint8Array');
  return bytes;
}

export async function convert(source) {
  checked(source);
  const rewriter = new Rewriter(await openCore());
  // The header step writes four bytes in place of at most four, and the
  // rewrite keeps every length.
  const midi = new Uint8Array(Math.max(source.length, 4));
  let size = 0;
  const emit = (bytes) => {
    midi.set(bytes, size);
    size += bytes.length;
  };
  rewriter.push(source, emit);
  rewriter.end(emit);
  return { midi, warned: rewriter.warned };
}

export function createConverter() {
  let rewriter;
  let settle;
  const warned = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  // A stream that fails before its header is known says so here too; a
  // caller that never asks must not be told of an unhandled rejection.
  warned.catch(() => {});
  const guarded = (step) => (...args) => {
    try {
      step(...args);
    } catch (error) {
      settle.reject(error);
      throw error;
    }
  };
  const stream = new TransformStream({
    async start() {
      rewriter = new Rewriter(await openCore());
    },
    transform: guarded((chunk, controller) => {
      rewriter.push(checked(chunk), (bytes) => controller.enqueue(bytes.slice()));
      if (rewriter.warned !== undefined) settle.resolve(rewriter.warned);
    }),
    flush: guarded((controller) => {
      rewriter.end((bytes) => controller.enqueue(bytes.slice()));
      settle.resolve(rewriter.warned);
    }),
  });
  // Node.js 18 never tells a transformer that its stream was aborted or
  // cancelled (its TransformStream predates the transformer's cancel), so
  // the stream's own writable is held by a writer here, whose closed
  // promise fails whichever way the stream fails, and the caller writes
  // through a writable that hands each chunk on and waits for it, which
  // keeps the stream's backpressure.
  const writer = stream.writable.getWriter();
  writer.closed.catch((reason) => settle.reject(reason));
  const writable = new WritableStream({
    write: (chunk) => writer.write(chunk),
    close: () => writer.close(),
    abort: (reason) => writer.abort(reason),
  });
  // Still a TransformStream, with that writable in place of its own.
  Object.defineProperty(stream, 'writable', { value: writable, enumerable: true });
  return Object.assign(stream, { warned });
}
