// The page's side of its two lasting workers: one converts a file at a
// time, the other reads the notes of converted files. Both are started as
// the page loads, and a worker that dies is started again for the next
// file.
import { core, startWorker } from './workers.js';

function failure(file, text) {
  return { ok: false, inSize: file.size, messages: '', problem: { kind: 'failure', text } };
}

const crashed = (file) =>
  `The browser ran out of memory or failed while converting ${file.name}. ` +
  'Convert it with the qel2mid command instead.';
const unloaded = (file) =>
  `The page could not load its converter to convert ${file.name}: it needs the network ` +
  'once, on its first visit. Reload the page and try again.';

// A worker that keeps one task at a time per id and says when it dies.
function lasting(kind, setUp) {
  let started = null;
  const waiting = new Map();
  function start() {
    started = startWorker(kind).then(async (worker) => {
      await setUp(worker);
      worker.onmessage = (event) => waiting.get(event.data.id)?.onMessage(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        worker.terminate();
        started = null;
        const lost = [...waiting.values()];
        waiting.clear();
        for (const task of lost) task.onCrash();
      };
      return worker;
    });
    started.catch(() => {
      started = null;
    });
    return started;
  }
  start().catch(() => {});
  return {
    async post(id, message, task) {
      const worker = await (started || start());
      waiting.set(id, task);
      worker.postMessage(message);
    },
    done(id) {
      waiting.delete(id);
    },
  };
}

export function createConverter() {
  let nextId = 1;
  const conversion = lasting('conversion', async (worker) => {
    worker.postMessage({ type: 'core', module: await core() });
  });
  const pictures = lasting('picture', async () => {});

  return {
    // Converts file; resolves with the worker's reply, never rejects.
    convert(file, onProgress) {
      const id = nextId;
      nextId += 1;
      return new Promise((resolve) => {
        const task = {
          onMessage(data) {
            if (data.type === 'progress') {
              onProgress(data.done, data.total);
              return;
            }
            conversion.done(id);
            resolve(data);
          },
          onCrash: () => resolve(failure(file, crashed(file))),
        };
        conversion.post(id, { type: 'convert', id, file }, task).catch(() => {
          conversion.done(id);
          resolve(failure(file, unloaded(file)));
        });
      });
    },
    // Reads the notes of a converted file; resolves with its picture.
    picture(blob) {
      const id = nextId;
      nextId += 1;
      return new Promise((resolve) => {
        const task = {
          onMessage(data) {
            pictures.done(id);
            resolve(data.picture);
          },
          onCrash: () => resolve({ playable: false, reason: 'the browser ran out of memory while reading its notes' }),
        };
        pictures.post(id, { id, blob }, task).catch(() => {
          pictures.done(id);
          resolve({ playable: false, reason: 'the page could not load its MIDI reader' });
        });
      });
    },
  };
}
