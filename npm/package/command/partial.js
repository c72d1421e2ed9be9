// The destination while a run writes it, as src/partial_posix.cpp has it,
// on Node.js. A run that fails or is interrupted undoes what it wrote, and
// yet removes nothing that it did not make: the file it wrote is emptied,
// then, if the run made the file and the destination's name is still that
// very file (not a link to it), the name is removed too. A file that was
// there before the run, one reached through a symbolic link, and one that
// another name or link shares are emptied and kept. SIGINT, SIGTERM and
// SIGHUP undo it and end the process by that same signal, except that a
// signal ignored at start stays ignored. Node.js itself ignores SIGXFSZ,
// so a file-size limit is a write error, as a full disk is.
//
// Node.js has no dup, openat or unlinkat, so Linux's /proc/self/fd does
// their work: a name there reopens the very file a descriptor holds, and
// a path through a folder's descriptor reaches its entry however long
// the folder's own path is.
import { closeSync, constants, ftruncateSync, lstatSync, openSync, readFileSync, unlinkSync } from 'node:fs';
import { oursToRemove, streamFile } from './files.js';

const endingSignals = { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 };

// The folder and the entry are opened only to be named and asked about:
// Linux's O_PATH needs no right to read them, only to pass through.
const O_PATH = 0o10000000;

// What the removal needs, worked out before a signal can come: the run's
// own descriptor of the file, the folder that holds the file's own name
// (or null), that name, and the file itself.
let watched = null;

const entryPath = (note) => Buffer.concat([Buffer.from(`/proc/self/fd/${note.folder}/`), note.entry]);

// True when the folder's entry is, by itself and not through a link, the
// very file that the run wrote.
function entryIsFile(note) {
  try {
    const stats = lstatSync(entryPath(note), { bigint: true });
    return stats.isFile() && stats.dev === note.id.device && stats.ino === note.id.inode;
  } catch {
    return false;
  }
}

// Emptied through the run's own descriptor, which reaches the file however
// it was named; then the run's own file loses its name too, by its
// folder's descriptor.
function removeWatched() {
  if (watched === null) return;
  try {
    if (watched.file !== null) ftruncateSync(watched.file, 0);
  } catch {
    // Emptied as far as the system allows.
  }
  if (watched.folder !== null && entryIsFile(watched)) {
    try {
      unlinkSync(entryPath(watched));
    } catch {
      // No longer the run's to remove.
    }
  }
}

// The process ends by the very signal, as it would have with no handler,
// so that a shell or a loop sees an interrupted command: once its last
// listener is gone, Node.js gives the signal its default action again.
function endBy(signal) {
  removeWatched();
  process.removeAllListeners(signal);
  process.kill(process.pid, signal);
}

// The signals that were ignored when the command started, as bin/qel2mid
// read them before Node.js reset them all; none when Node.js was started
// some other way.
function ignoredAtStart() {
  const mask = BigInt(`0x${process.env.QEL2MID_IGNORED || '0'}`);
  delete process.env.QEL2MID_IGNORED;
  return (signal) => ((mask >> BigInt(endingSignals[signal] - 1)) & 1n) === 1n;
}

// The parent of a process, as Linux has it now: Node.js's process.ppid
// is the one it had at start.
function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
}

// npx runs the command in a shell of its own and passes a SIGTERM or a
// SIGINT on to that shell alone, which ends without passing it on; the
// command, left on its own, would write the whole file. So when npm's
// shell is the parent (npm names its process "npm exec ..."), the end of
// that shell ends the run as a SIGTERM would.
function followNpx() {
  if (process.env.npm_command !== 'exec') return;
  let parent;
  try {
    parent = parentOf('self');
    const npm = readFileSync(`/proc/${parentOf(parent)}/cmdline`, 'latin1');
    if (!/^(npm exec|npx)\b/.test(npm)) return;
  } catch {
    return;
  }
  setInterval(() => {
    if (parentOf('self') !== parent) endBy('SIGTERM');
  }, 100).unref();
}

// Readies, once at start, the ways a run can be interrupted. A signal
// ignored at start gets a listener that does nothing, which is as close
// to ignoring it as Node.js allows.
export function guardInterruptions() {
  const ignored = ignoredAtStart();
  for (const signal of Object.keys(endingSignals)) {
    process.on(signal, ignored(signal) ? () => {} : () => endBy(signal));
  }
  followNpx();
}

function openQuietly(path, flags) {
  try {
    return openSync(path, flags | constants.O_CLOEXEC);
  } catch {
    return null;
  }
}

// The folder of the name, opened, and the name's last part.
function noteFolder(name, note) {
  const slash = name.lastIndexOf(0x2f);
  note.folder = openQuietly(slash < 0 ? '.' : name.subarray(0, slash + 1), O_PATH | constants.O_DIRECTORY);
  note.entry = name.subarray(slash + 1);
}

// Takes note of the destination that the run has just opened, when the
// run may undo it; created says whether the run made the file. The note
// holds a descriptor of its own, since the run closes its file before it
// knows whether the run failed; a file that its own permissions keep the
// run from opening again (a umask that takes the owner's write away) is
// only removed, not emptied first.
export function watchDestination(name, file, created) {
  const id = streamFile(file);
  if (!oursToRemove(name, id)) return;
  const own = openQuietly(`/proc/self/fd/${file.fd}`, constants.O_WRONLY);
  const note = { file: own, folder: null, entry: null, id };
  if (created) noteFolder(name, note);
  watched = note;
}

// The run is over, its file closed. When it failed, the watched
// destination is undone first.
export function releaseDestination(failed) {
  if (watched === null) return;
  if (failed) removeWatched();
  if (watched.file !== null) closeSync(watched.file);
  if (watched.folder !== null) closeSync(watched.folder);
  watched = null;
}
