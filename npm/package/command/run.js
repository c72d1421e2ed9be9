// The run sequence, as src/run.cpp has it, on Node.js: one conversion
// from a source name to a destination name, over the core's rewrite, its
// endings and its messages. It prints nothing and ends nothing; the caller
// prints the result's messages and ends as its status says.
import { Rewriter } from '../stream.js';
import {
  closeFile,
  createDestination,
  nameId,
  nothing,
  openSource,
  readFull,
  sameFile,
  sameStream,
  streamId,
  writeAll,
} from './files.js';
import { releaseDestination, watchDestination } from './partial.js';

// Standard output takes the messages unless it is the source or the
// destination; standard error then, unless it is one of them too. Asked
// at the end, so that the answer holds for the run that is reported.
function safeStream(source, dest) {
  for (const stream of ['output', 'error']) {
    const id = streamId(stream);
    if (!sameStream(id, source) && !sameStream(id, dest)) return stream;
  }
  return null;
}

function result(core, outcome, source, dest) {
  const { status, text } = core.runMessages(outcome.ending, outcome.warned, outcome.source, outcome.dest);
  return { status, messages: text, stream: safeStream(source, dest), warned: outcome.warned };
}

export function wrongArguments(core) {
  const outcome = { ending: core.facts.endings.usage, warned: false, source: null, dest: null };
  return result(core, outcome, nothing, nothing);
}

// The header step and the copy, from one open file into the other: the
// core's header read first, then blocks of the core's size, each written
// before the next is read; the ending, and whether the header warned.
async function copy(core, input, output) {
  const { block, tag, endings } = core.facts;
  const rewriter = new Rewriter(core);
  const buffer = new Uint8Array(block);
  let want = tag;
  let failed = null;
  // Each push gives at most one piece to write: the header, or a block.
  let piece = null;
  const emit = (bytes) => {
    piece = bytes;
  };
  for (;;) {
    const got = await readFull(input, buffer.subarray(0, want));
    // A failed read may still have delivered bytes, but they are not
    // written: the run stops at once.
    if (got === null) {
      failed = endings.readFailed;
      break;
    }
    rewriter.push(buffer.subarray(0, got), emit);
    if (piece !== null && !(await writeAll(output, piece))) {
      failed = endings.writeFailed;
      break;
    }
    piece = null;
    if (got < want) break;
    want = want === tag ? block - tag : block;
  }
  if (failed === null) {
    // An unfinished tag, or a header shorter than a tag, at the very end.
    const rest = [];
    rewriter.end((bytes) => rest.push(bytes.slice()));
    for (const bytes of rest) {
      if (!(await writeAll(output, bytes))) return { ending: endings.writeFailed, warned: rewriter.warned };
    }
  }
  return { ending: failed ?? endings.complete, warned: rewriter.warned ?? false };
}

// Converts the source into the destination, in the order of run.cpp.
export async function run(core, sourceName, destName) {
  const { endings } = core.facts;
  const outcome = { ending: endings.complete, warned: false, source: sourceName, dest: destName };
  // Taken by name before the destination is created, since creating it
  // empties whatever file the name leads to.
  const destId = nameId(destName);
  // A FIFO that is also the destination would wait for ever for a writer
  // that only this run would be: refused by name before it is opened.
  if (destId.pipe && sameFile(nameId(sourceName), destId)) {
    outcome.ending = endings.sameFile;
    return result(core, outcome, destId, destId);
  }
  const input = await openSource(sourceName);
  if (input === null) {
    // A source that is there but cannot be opened can still be standard
    // output's file, so the message keeps off the file its name leads to.
    outcome.ending = endings.notFound;
    return result(core, outcome, nameId(sourceName), destId);
  }
  if (sameFile(input.id, destId)) {
    await closeFile(input);
    outcome.ending = endings.sameFile;
    return result(core, outcome, input.id, destId);
  }
  const { file: output, created } = await createDestination(destName);
  if (output === null) {
    await closeFile(input);
    outcome.ending = endings.noDestination;
    return result(core, outcome, input.id, destId);
  }
  watchDestination(destName, output, created);
  const copied = await copy(core, input, output);
  outcome.warned = copied.warned;
  // Both files are closed before anything is reported, so that a failure
  // of the close still counts against the run.
  await closeFile(input);
  outcome.ending = copied.ending;
  if (!(await closeFile(output)) && outcome.ending === endings.complete) outcome.ending = endings.writeFailed;
  // A partial destination would pass for a finished song.
  releaseDestination(outcome.ending !== endings.complete);
  return result(core, outcome, input.id, destId);
}
