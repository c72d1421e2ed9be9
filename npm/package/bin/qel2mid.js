#!/usr/bin/env node
// The qel2mid command on Node.js: the native tool's run, step for step,
// over the core's rewrite and its messages. Nothing is written before the
// source has been opened and found to be another file than the
// destination; files are told apart by device and inode, and only files
// that hold the run's bytes (regular files, pipes, FIFOs) count. The
// source is read strictly forward in blocks, so any size converts in
// constant memory, and the messages keep off the run's own files.
import { closeSync, fstatSync, openSync, readSync, statSync, writeSync } from 'node:fs';
import { ENDINGS, openCore, Rewriter, runMessages } from '../core.js';

const BLOCK = 256 * 1024;
const nothing = { holdsBytes: false, pipe: false };

function idOf(stats) {
  return {
    holdsBytes: stats.isFile() || stats.isFIFO(),
    pipe: stats.isFIFO(),
    device: stats.dev,
    inode: stats.ino,
  };
}
function nameId(name) {
  try {
    return idOf(statSync(name, { bigint: true }));
  } catch {
    return nothing;
  }
}
function descriptorId(fd) {
  try {
    return idOf(fstatSync(fd, { bigint: true }));
  } catch {
    return nothing;
  }
}
const sameFile = (a, b) => a.holdsBytes && b.holdsBytes && a.device === b.device && a.inode === b.inode;

// Writes all of bytes, as fwrite does, or throws.
function writeAll(fd, bytes) {
  for (let done = 0; done < bytes.length; ) done += writeSync(fd, bytes, done, bytes.length - done);
}

// Fills buffer from the source as fread does: until it is full or the
// source ends; a failed read throws.
function readFull(fd, buffer) {
  let got = 0;
  while (got < buffer.length) {
    const n = readSync(fd, buffer, got, buffer.length - got, null);
    if (n === 0) break;
    got += n;
  }
  return got;
}

class Failed {
  constructor(ending) {
    this.ending = ending;
  }
}

// The header step and the copy, from one open file into the other, with
// the native tool's reads: the four bytes of the header, then blocks that
// end where the native copy's end, so that a read that fails part-way
// leaves the same bytes written.
function copy(rewriter, input, output) {
  const emit = (bytes) => {
    try {
      writeAll(output, bytes);
    } catch {
      throw new Failed(ENDINGS.writeFailed);
    }
  };
  const buffer = new Uint8Array(BLOCK);
  let want = 4;
  for (;;) {
    let got;
    try {
      got = readFull(input, buffer.subarray(0, want));
    } catch {
      throw new Failed(ENDINGS.readFailed);
    }
    rewriter.push(buffer.subarray(0, got), emit);
    if (got < want) break;
    want = want === 4 ? BLOCK - 4 : BLOCK;
  }
  rewriter.end(emit);
}

// The run itself, as the native tool's: returns its ending, whether the
// header warned, and the files that messages must keep off.
function run(core, source, destination) {
  // Taken by name before the destination is created, which empties it; a
  // FIFO named twice would wait for a writer for ever once opened.
  const destId = nameId(destination);
  if (destId.pipe && sameFile(nameId(source), destId)) {
    return { ending: ENDINGS.sameFile, warned: false, ids: [destId, destId] };
  }
  let input;
  let sourceId;
  try {
    input = openSync(source, 'r');
    const stats = fstatSync(input, { bigint: true });
    if (stats.isDirectory()) throw new Error('a folder');
    sourceId = idOf(stats);
  } catch {
    if (input !== undefined) closeSync(input);
    return { ending: ENDINGS.notFound, warned: false, ids: [nameId(source), destId] };
  }
  const ids = [sourceId, destId];
  if (sameFile(sourceId, destId)) {
    closeSync(input);
    return { ending: ENDINGS.sameFile, warned: false, ids };
  }
  let output;
  try {
    output = openSync(destination, 'w');
  } catch {
    closeSync(input);
    return { ending: ENDINGS.noDestination, warned: false, ids };
  }
  let ending = ENDINGS.complete;
  const rewriter = new Rewriter(core);
  try {
    copy(rewriter, input, output);
  } catch (failure) {
    if (!(failure instanceof Failed)) throw failure;
    ending = failure.ending;
  }
  // A header that was read before a later failure still warned.
  const warned = rewriter.warned ?? false;
  try {
    closeSync(input);
  } catch {
    // The source has been read; how its close went changes nothing.
  }
  try {
    closeSync(output);
  } catch {
    if (ending === ENDINGS.complete) ending = ENDINGS.writeFailed;
  }
  return { ending, warned, ids };
}

// Standard output, unless it is one of the run's files; then standard
// error, unless that is one too; else nowhere.
function messageStream(ids) {
  for (const fd of [1, 2]) {
    const id = descriptorId(fd);
    if (!ids.some((file) => sameFile(id, file))) return fd;
  }
  return undefined;
}

const core = await openCore();
const names = process.argv.slice(2);
const result =
  names.length === 2 ? run(core, names[0], names[1]) : { ending: ENDINGS.usage, warned: false, ids: [nothing, nothing] };
const { status, text } = runMessages(core, result.ending, result.warned, names[0], names[1]);
const fd = messageStream(result.ids);
if (fd !== undefined) {
  try {
    // One write, so that runs side by side into one log keep their
    // messages whole; a message that cannot be written changes nothing.
    writeAll(fd, text);
  } catch {
    // The status says what happened to the files.
  }
}
process.exitCode = status;
