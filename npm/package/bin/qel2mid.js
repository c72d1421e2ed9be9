#!/usr/bin/env node
// The qel2mid command on Node.js: the native tool's run, step for step,
// over the core's rewrite and its messages. Nothing is written before the
// source has been opened and found to be another file than the
// destination; files are told apart by device and inode, and only files
// that hold the run's bytes (regular files, pipes, FIFOs) count. The
// source is read strictly forward in blocks, so any size converts in
// constant memory, and the messages keep off the run's own files. A run
// that fails or is interrupted removes the destination it was writing.
import { closeSync, fstatSync, lstatSync, openSync, read, realpathSync, statSync, unlinkSync, writeSync } from 'node:fs';
import { ENDINGS, openCore, Rewriter, runMessages } from '../core.js';

const BLOCK = 256 * 1024;
const nothing = { holdsBytes: false, pipe: false, socket: false };

function idOf(stats) {
  return {
    holdsBytes: stats.isFile() || stats.isFIFO(),
    pipe: stats.isFIFO(),
    socket: stats.isSocket(),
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
const sameInode = (a, b) => a.device === b.device && a.inode === b.inode;
const sameFile = (a, b) => a.holdsBytes && b.holdsBytes && sameInode(a, b);
// A socket, as a parent hands a child its standard streams, carries the
// run's bytes too, so the messages keep off it.
const sameStream = (a, b) => sameFile(a, b) || (a.socket && b.socket && sameInode(a, b));

// The descriptor that a name stands for, used as it is, since Linux
// reopens such a name, which fails for a socket and empties a file opened
// to be appended to; -1 for an ordinary name. Node.js holds descriptors of
// its own from 3 up, which cannot be told from inherited ones, so a name
// of one of those (/dev/fd/N, /proc/self/fd/N) is refused, lest the run
// read or write Node.js's own: UNUSABLE, which no open takes.
const UNUSABLE = -2;
function descriptorNamed(name) {
  const streams = ['/dev/stdin', '/dev/stdout', '/dev/stderr'];
  if (streams.includes(name)) return streams.indexOf(name);
  const match = /^\/(?:dev|proc\/self)\/fd\/(0|[1-9][0-9]*)$/.exec(name);
  if (!match) return -1;
  return Number(match[1]) <= 2 ? Number(match[1]) : UNUSABLE;
}
function openNamed(name, flags) {
  const named = descriptorNamed(name);
  if (named === UNUSABLE) throw new Error('a descriptor of Node.js');
  return named >= 0 ? { fd: named, own: false } : { fd: openSync(name, flags), own: true };
}

// Writes all of bytes, as fwrite does, or throws.
function writeAll(fd, bytes) {
  for (let done = 0; done < bytes.length; ) done += writeSync(fd, bytes, done, bytes.length - done);
}

// Fills buffer from the source as fread does: until it is full or the
// source ends; a failed read throws. The reads wait off the main thread,
// so that a signal is handled while a slow source keeps the run waiting.
async function readFull(fd, buffer) {
  let got = 0;
  while (got < buffer.length) {
    const n = await new Promise((done, failed) =>
      read(fd, buffer, got, buffer.length - got, null, (error, count) => (error ? failed(error) : done(count))),
    );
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

// The destination the run created, removed when the run fails or is
// interrupted, but only while its path still leads to that very file.
// Pipes, devices, sockets, standard streams and the files of standard
// output and standard error are never removed.
let watched = null;
function watch(destination, fd) {
  const id = descriptorId(fd);
  if (!id.holdsBytes || id.pipe || descriptorNamed(destination) !== -1) return;
  if (sameFile(id, descriptorId(1)) || sameFile(id, descriptorId(2))) return;
  try {
    watched = { path: realpathSync(destination), id };
  } catch {
    watched = null;
  }
}
function removeWatched() {
  if (watched === null) return;
  try {
    const stats = lstatSync(watched.path, { bigint: true });
    if (stats.isFile() && sameInode(idOf(stats), watched.id)) unlinkSync(watched.path);
  } catch {
    // Gone already, or no longer ours to remove.
  }
}
// SIGINT, SIGTERM and SIGHUP remove the destination and end the process by
// the same signal, as a shell expects of an interrupted command. Node.js
// itself ignores SIGXFSZ, so a file-size limit is a write error, as a full
// disk is.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    removeWatched();
    process.kill(process.pid, signal);
  });
}

// The header step and the copy, from one open file into the other, with
// the native tool's reads: the four bytes of the header, then blocks that
// end where the native copy's end, so that a read that fails part-way
// leaves the same bytes written.
async function copy(rewriter, input, output) {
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
      got = await readFull(input, buffer.subarray(0, want));
    } catch {
      throw new Failed(ENDINGS.readFailed);
    }
    rewriter.push(buffer.subarray(0, got), emit);
    if (got < want) break;
    want = want === 4 ? BLOCK - 4 : BLOCK;
  }
  rewriter.end(emit);
}

function openSource(source) {
  const file = openNamed(source, 'r');
  try {
    const stats = fstatSync(file.fd, { bigint: true });
    if (stats.isDirectory()) throw new Error('a folder');
    return { ...file, id: idOf(stats) };
  } catch (error) {
    closeQuietly(file);
    throw error;
  }
}
function closeQuietly(file) {
  try {
    if (file.own) closeSync(file.fd);
  } catch {
    // The source has been read; how its close went changes nothing.
  }
}

// The run itself, as the native tool's: returns its ending, whether the
// header warned, and the files that messages must keep off.
async function run(core, source, destination) {
  // Taken by name before the destination is created, which empties it; a
  // FIFO named twice would wait for a writer for ever once opened.
  const destId = nameId(destination);
  if (destId.pipe && sameFile(nameId(source), destId)) {
    return { ending: ENDINGS.sameFile, warned: false, ids: [destId, destId] };
  }
  let input;
  try {
    input = openSource(source);
  } catch {
    return { ending: ENDINGS.notFound, warned: false, ids: [nameId(source), destId] };
  }
  const ids = [input.id, destId];
  if (sameFile(input.id, destId)) {
    closeQuietly(input);
    return { ending: ENDINGS.sameFile, warned: false, ids };
  }
  let output;
  try {
    output = openNamed(destination, 'w');
    fstatSync(output.fd);
  } catch {
    closeQuietly(input);
    return { ending: ENDINGS.noDestination, warned: false, ids };
  }
  if (output.own) watch(destination, output.fd);
  let ending = ENDINGS.complete;
  const rewriter = new Rewriter(core);
  try {
    await copy(rewriter, input.fd, output.fd);
  } catch (failure) {
    if (!(failure instanceof Failed)) throw failure;
    ending = failure.ending;
  }
  // A header that was read before a later failure still warned.
  const warned = rewriter.warned ?? false;
  closeQuietly(input);
  try {
    if (output.own) closeSync(output.fd);
  } catch {
    if (ending === ENDINGS.complete) ending = ENDINGS.writeFailed;
  }
  // A partial destination would pass for a finished song.
  if (ending !== ENDINGS.complete) removeWatched();
  watched = null;
  return { ending, warned, ids };
}

// Standard output, unless it is one of the run's files; then standard
// error, unless that is one too; else nowhere.
function messageStream(ids) {
  for (const fd of [1, 2]) {
    const id = descriptorId(fd);
    if (!ids.some((file) => sameStream(id, file))) return fd;
  }
  return undefined;
}

const core = await openCore();
const names = process.argv.slice(2);
const result =
  names.length === 2
    ? await run(core, names[0], names[1])
    : { ending: ENDINGS.usage, warned: false, ids: [nothing, nothing] };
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
// The signals' listeners would keep nothing alive, but a pending read of
// a source that never ends would: the run is over.
process.exit();
