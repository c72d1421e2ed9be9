// Opening and closing the two files of a run, the names that reach them,
// and what the files and the standard streams are, as src/files.cpp and
// src/files_posix.cpp have them, on Node.js. Names are bytes (Buffers),
// as Linux hands them over, valid UTF-8 or not. Every call that can wait
// for another process (an open of a FIFO, a read or a write of a pipe, a
// socket, a terminal) runs off the main thread, so that a signal is
// handled while the run waits; a regular file's reads and writes, which
// wait for nobody, are made at once, which the benchmark shows to be
// faster.
import { close, fstatSync, open, read, readFileSync, readSync, statSync, write, writeSync } from 'node:fs';

// What a file is, as far as telling two files apart needs it. Only files
// that hold the run's bytes count: a regular file, a pipe or a FIFO; a
// socket carries the run's bytes too, so the messages keep off it.
export const nothing = { holdsBytes: false, pipe: false, socket: false, device: -1n, inode: -1n };
function idOf(stats) {
  return {
    holdsBytes: stats.isFile() || stats.isFIFO(),
    pipe: stats.isFIFO(),
    socket: stats.isSocket(),
    device: stats.dev,
    inode: stats.ino,
  };
}
const sameInode = (a, b) => a.device === b.device && a.inode === b.inode;

export const sameFile = (a, b) => a.holdsBytes && b.holdsBytes && sameInode(a, b);
export const sameStream = (a, b) => sameFile(a, b) || (a.socket && b.socket && sameInode(a, b));

// The command line's names as the bytes that Linux handed over: Node.js
// gives process.argv as UTF-8, with U+FFFD in place of any byte that is
// not, so they are read again from /proc/self/cmdline, whose last words
// are the names. Elsewhere, or should the two disagree, process.argv it is.
export function programArguments() {
  const given = process.argv.slice(2);
  try {
    const words = [];
    const line = readFileSync('/proc/self/cmdline');
    for (let from = 0; from < line.length; ) {
      const end = line.indexOf(0, from);
      words.push(line.subarray(from, end));
      from = end + 1;
    }
    const names = words.slice(words.length - given.length);
    if (names.length === given.length && names.every((name, k) => name.toString() === given[k])) return names;
  } catch {
    // No /proc: the names as Node.js has them.
  }
  return given.map((name) => Buffer.from(name));
}

// The descriptors the command was started with, as bin/qel2mid found
// them before Node.js started; the standard streams alone when Node.js
// was started some other way.
const inheritedAtStart = new Set(
  (process.env.QEL2MID_INHERITED ?? ' 0 1 2').split(' ').filter(Boolean).map(Number),
);
delete process.env.QEL2MID_INHERITED;
const inherited = (fd) => inheritedAtStart.has(fd);

// The descriptor that a name stands for, or -1, read as the kernel reads
// it: decimal, with no sign or leading zero. Linux reopens such a name
// through /proc, which fails for a socket and empties a file opened to be
// appended to; the descriptor itself is what the caller meant.
function descriptorNamed(name) {
  const text = name.toString('latin1');
  const stream = ['/dev/stdin', '/dev/stdout', '/dev/stderr'].indexOf(text);
  if (stream >= 0) return stream;
  const match = /^\/(?:dev|proc\/self)\/fd\/(0|[1-9][0-9]{0,9})$/.exec(text);
  const fd = match ? Number(match[1]) : -1;
  return fd <= 0x7fffffff ? fd : -1;
}

export const namesInheritedDescriptor = (name) => {
  const fd = descriptorNamed(name);
  return fd >= 0 && inherited(fd);
};

// A file of the run: its descriptor, and whether the run opened it, and
// so closes it. A descriptor the command was started with is used as it
// is and left open for whoever started it (Node.js cannot duplicate one).
// waits: whether its reads and writes can wait for another process.
const opened = (fd, own = true) => {
  const stats = statOf(fd);
  return { fd, own, waits: stats === null || !stats.isFile() };
};
function openDescriptor(fd) {
  return inherited(fd) ? opened(fd, false) : null;
}
const openFile = (name, flags) =>
  new Promise((done) => open(name, flags, 0o666, (error, fd) => done(error ? null : opened(fd))));

function statOf(fd) {
  try {
    return fstatSync(fd, { bigint: true });
  } catch {
    return null;
  }
}

// Opens the source for reading and tells what it is; null when it cannot
// be opened or is a folder, which holds nothing to convert.
export async function openSource(name) {
  const fd = descriptorNamed(name);
  const file = fd >= 0 ? openDescriptor(fd) : await openFile(name, 'r');
  if (file === null) return null;
  // The open source is asked, not its name, so the answer holds for the
  // very file that will be read.
  const stats = statOf(file.fd);
  if (stats === null || stats.isDirectory()) {
    await closeFile(file);
    return null;
  }
  return { ...file, id: idOf(stats) };
}

export function nameId(name) {
  try {
    return idOf(statSync(name, { bigint: true }));
  } catch {
    return nothing;
  }
}

// What standard output ('output') or standard error ('error') is.
export function streamId(stream) {
  const stats = stream === null ? null : statOf(stream === 'error' ? 2 : 1);
  return stats === null ? nothing : idOf(stats);
}

// Creates the destination, or empties it if it exists; created tells
// whether the file is new, made by this call, or one that was there and is
// now emptied. It is made as a new file first, so that the run knows
// whether it is one it made, which a failed run may remove, or one that
// was there, which it only empties (partial.js).
export async function createDestination(name) {
  const fd = descriptorNamed(name);
  if (fd >= 0) return { file: openDescriptor(fd), created: false };
  const made = await new Promise((done) =>
    open(name, 'wx', 0o666, (error, fd) => done(error ? { taken: error.code === 'EEXIST' } : { file: opened(fd) })),
  );
  if (made.file) return { file: made.file, created: true };
  return { file: made.taken ? await openFile(name, 'w') : null, created: false };
}

export function streamFile(file) {
  const stats = statOf(file.fd);
  return stats === null ? nothing : idOf(stats);
}

// True when a failed or interrupted run may remove the destination that
// it created: a regular file that it created by its name, and not the
// file of standard output or standard error.
export function oursToRemove(name, dest) {
  return (
    dest.holdsBytes &&
    !dest.pipe &&
    !namesInheritedDescriptor(name) &&
    !sameFile(dest, streamId('output')) &&
    !sameFile(dest, streamId('error'))
  );
}

// One read or write of the file, at once or off the main thread as the
// file needs; the count, or null when it failed.
function once(file, call, callLater, bytes, from) {
  if (!file.waits) {
    try {
      return call(file.fd, bytes, from, bytes.length - from, null);
    } catch {
      return null;
    }
  }
  return new Promise((done) =>
    callLater(file.fd, bytes, from, bytes.length - from, null, (error, count) => done(error ? null : count)),
  );
}

// Fills bytes from the file as fread does: until they are full or the
// file ends; the count, or null when a read failed.
export async function readFull(file, bytes) {
  let got = 0;
  while (got < bytes.length) {
    const n = await once(file, readSync, read, bytes, got);
    if (n === null) return null;
    if (n === 0) break;
    got += n;
  }
  return got;
}

// Writes all of bytes, as fwrite does; false when a write failed.
export async function writeAll(file, bytes) {
  for (let done = 0; done < bytes.length; ) {
    const n = await once(file, writeSync, write, bytes, done);
    if (n === null) return false;
    done += n;
  }
  return true;
}

// Closes a file the run opened; false when the close failed, since a
// close can lose bytes that every earlier write reported as written.
export function closeFile(file) {
  return new Promise((done) => (file.own ? close(file.fd, (error) => done(!error)) : done(true)));
}
