// The page's side of its two workers: one converts a file at a time, the
// other reads the notes of converted files. Both are started as soon as
// the page loads, so that a network lost later never stops a conversion.
function failure(file) {
  return {
    ok: false,
    inSize: file.size,
    messages: '',
    problem: {
      kind: 'failure',
      text: `The browser ran out of memory or failed while converting ${file.name}. ` +
        'Convert it with the qel2mid command instead.',
    },
  };
}

function startConversionWorker() {
  return new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
}

function startPictureWorker() {
  return new Worker(new URL('./picture-worker.js', import.meta.url), { type: 'module' });
}

export function createConverter() {
  let worker = startConversionWorker();
  let pictures = startPictureWorker();
  let nextId = 1;
  // The conversion under way: the model hands over one file at a time.
  let current = null;
  const pendingPictures = new Map();

  function listen() {
    worker.onmessage = (event) => {
      const data = event.data;
      if (!current || data.id !== current.id) return;
      if (data.type === 'progress') {
        current.onProgress(data.done, data.total);
        return;
      }
      const { resolve } = current;
      current = null;
      resolve(data);
    };
    // A worker that dies (out of memory, say) takes only its file with it.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      worker = startConversionWorker();
      listen();
      if (current) {
        const { resolve, file } = current;
        current = null;
        resolve(failure(file));
      }
    };
  }

  function listenPictures() {
    pictures.onmessage = (event) => {
      const done = pendingPictures.get(event.data.id);
      pendingPictures.delete(event.data.id);
      if (done) done(event.data.picture);
    };
    pictures.onerror = (event) => {
      event.preventDefault();
      pictures.terminate();
      pictures = startPictureWorker();
      listenPictures();
      for (const done of pendingPictures.values()) {
        done({ playable: false, reason: 'the browser ran out of memory while reading its notes' });
      }
      pendingPictures.clear();
    };
  }

  listen();
  listenPictures();

  return {
    // Converts file; resolves with the worker's reply, never rejects.
    convert(file, onProgress) {
      return new Promise((resolve) => {
        current = { id: nextId, file, onProgress, resolve };
        nextId += 1;
        worker.postMessage({ id: current.id, file });
      });
    },
    // Reads the notes of a converted file; resolves with its picture.
    picture(blob) {
      return new Promise((resolve) => {
        const id = nextId;
        nextId += 1;
        pendingPictures.set(id, resolve);
        pictures.postMessage({ id, blob });
      });
    },
  };
}
