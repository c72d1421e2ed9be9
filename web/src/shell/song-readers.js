// The page's song readers, workers of song/song-worker.js fed from one
// queue (workers.js starts them). Each takes one song at a time, so that a
// song that takes too long, or kills its worker, fails alone while the
// others, still queued, go to the next reader free. The reader keeps to a budget of its
// own (song/read-song.js); a song that outlasts this one too (a reading
// stuck in the browser's memory) has its worker ended. Two readers, so
// that one song at the end of its budget does not hold up every other.
import { t } from '../i18n/catalogue.js';

const SONG_READERS = 2;
const SONG_SECONDS = 20;
// Each song's number, which its worker's replies carry.
let nextId = 1;

const tooLarge = (judged) => (judged
  ? { ...judged, tooLarge: true }
  : { playable: false, reason: t('reason.too-large') });
const lostReader = (judged) => (judged
  ? { ...judged, tooLarge: true }
  : { playable: false, reason: t('reason.reader-lost') });

// Reads one song in worker: resolves with { answer, dead } (dead when the
// worker died or was ended, and must be started again).
function readOne(worker, task, seconds) {
  return new Promise((resolve) => {
    let judged = null;
    const timer = setTimeout(() => resolve({ answer: tooLarge(judged), dead: true }), seconds * 1000);
    worker.onmessage = ({ data }) => {
      if (data.id !== task.id) return;
      if (data.type === 'judged') {
        judged = data.judged;
        return;
      }
      clearTimeout(timer);
      resolve({ answer: data.picture, dead: false });
    };
    worker.onerror = (event) => {
      event.preventDefault();
      clearTimeout(timer);
      resolve({ answer: lostReader(judged), dead: true });
    };
    // A small result's bytes, when the conversion gave them, are moved to
    // the worker in place of its Blob: handing over a Blob costs the page
    // a call to the browser's process, and the worker another to read it.
    const { id, bytes, rewrites } = task;
    if (bytes) worker.postMessage({ id, bytes, rewrites }, [bytes.buffer]);
    else worker.postMessage({ id, blob: task.blob, rewrites });
  });
}

// start() resolves with a new song worker; readers and seconds are the
// number of readers and the time each song gets. Returns read(blob,
// rewrites, bytes), which resolves with the song as song-worker.js reads
// it, or as this file says it where the reader gave none; never rejects.
export function songReaders(start, { readers = SONG_READERS, seconds = SONG_SECONDS } = {}) {
  const queue = [];
  const waiting = [];
  const nextTask = () => (queue.length > 0 ? Promise.resolve(queue.shift()) : new Promise((r) => waiting.push(r)));
  const unloaded = { playable: false, reason: t('reason.no-reader') };
  async function reader() {
    let worker = await start().catch(() => null);
    for (;;) {
      const task = await nextTask();
      worker = worker || (await start().catch(() => null));
      if (!worker) {
        task.resolve(unloaded);
        continue;
      }
      const { answer, dead } = await readOne(worker, task, seconds);
      if (dead) {
        worker.terminate();
        worker = null;
      }
      task.resolve(answer);
    }
  }
  for (let k = 0; k < readers; k += 1) reader();
  return (blob, rewrites, bytes) => new Promise((resolve) => {
    const task = { id: nextId, blob, rewrites, bytes, resolve };
    nextId += 1;
    if (waiting.length > 0) waiting.shift()(task);
    else queue.push(task);
  });
}
