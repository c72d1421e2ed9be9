// The page's one bridge to its workers and its WebAssembly module. Their
// scripts and the module are fetched once as the page loads, so that a
// network lost later never stops a conversion, a song's reading or a zip.
// Each worker is started from a blob: address of its script: a worker from
// blob: is bound by the page's own Content-Security-Policy, whatever
// headers the server sends, while one from its own address would be bound
// only by the policy in those headers, which a static server rarely sends.
//
// Workers that last: one converts files, a batch at a time, and two read the
// converted songs, each one song at a time. They are started as the page
// loads, and a worker that dies, or is ended, is started again for the
// next file. A WAV export and a zip each get a worker of their own, ended
// once done or cancelled.
import { language, t } from '../i18n/catalogue.js';
import wasmUrl from 'qel2mid-core.wasm?url';
import conversionUrl from '../conversion/convert-worker.js?worker&url';
import songUrl from '../song/song-worker.js?worker&url';
import wavUrl from '../player/wav-worker.js?worker&url';
import encodeUrl from '../player/encode-worker.js?worker&url';
import bankCheckUrl from '../player/bank-check-worker.js?worker&url';
import zipUrl from '../conversion/zip-worker.js?worker&url';
import { songReaders } from './song-readers.js';

async function fetchScript(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const text = await response.text();
  return URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
}

async function compileCore() {
  try {
    return await WebAssembly.compileStreaming(fetch(wasmUrl));
  } catch (streamingError) {
    // A server that labels .wasm files wrongly still serves the bytes.
    const response = await fetch(wasmUrl);
    if (!response.ok) throw streamingError;
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

const urls = {
  conversion: conversionUrl, song: songUrl, wav: wavUrl, zip: zipUrl, encode: encodeUrl, bank: bankCheckUrl,
};
// The encoders' worker and the sound bank's checker are fetched on their
// first use only: they are most of the page's code, and most visits
// export no MP3 or Opus and choose no bank.
const ON_FIRST_USE = new Set(['encode', 'bank']);
const loaded = {};

// Each is fetched at once; one that failed (the network was lost before
// the page had it) is asked for again when it is needed.
function once(key, load) {
  if (!loaded[key]) {
    loaded[key] = load().catch((error) => {
      loaded[key] = null;
      throw error;
    });
  }
  return loaded[key];
}

// The compiled module, handed to the conversion worker, which cannot fetch
// it from a blob: address of its own.
function core() {
  return once('core', compileCore);
}

// Resolves with a started worker of that kind: 'conversion', 'song',
// 'wav', 'encode', 'bank' or 'zip'.
export async function startWorker(kind) {
  const url = await once(kind, () => fetchScript(urls[kind]));
  // The worker's name carries the page's language (see i18n/catalogue.js).
  return new Worker(url, { type: 'module', name: `qel2mid ${language()} ${kind}` });
}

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

let nextId = 1;

// Sends one request to a lasting worker and resolves with its last reply,
// never rejects: onCrash and onUnloaded give the answer when the worker
// died or could not be loaded. Replies that onPartial takes (it returns
// true) are passed on and the request goes on waiting.
function request(worker, message, { onPartial = () => false, onCrash, onUnloaded }) {
  const id = nextId;
  nextId += 1;
  return new Promise((resolve) => {
    const task = {
      onMessage(data) {
        if (onPartial(data)) return;
        worker.done(id);
        resolve(data);
      },
      onCrash: () => resolve(onCrash()),
    };
    worker.post(id, { ...message, id }, task).catch(() => {
      worker.done(id);
      resolve(onUnloaded());
    });
  });
}

function failure(file, text) {
  return { ok: false, inSize: file.size, messages: '', problem: { kind: 'failure', text } };
}

const crashed = (file) => t('convert.crashed', { name: file.name });
const unloaded = (file) => t('convert.unloaded', { name: file.name });

export function createConverter() {
  const conversion = lasting('conversion', async (worker) => {
    worker.postMessage({ type: 'core', module: await core() });
  });
  const readSong = songReaders(() => startWorker('song'));

  return {
    // Converts files, telling each one's result in order as
    // onResults(from, results), the results of files[from] on, and a
    // large file's progress as onProgress(index, done, total); resolves
    // once every file has its result, never rejects. Files left without
    // one when the worker dies, or could not be loaded, fail in words.
    //
    // Resolves with the number of files that have their result: when the
    // worker dies, the first file still without one fails (a large file's
    // results before it are always told first, so that is the file it was
    // on), and those after it are left for a worker started again.
    convert(files, { onProgress, onResults }) {
      let told = 0;
      const lost = () => {
        onResults(told, [failure(files[told], crashed(files[told]))]);
        return told + 1;
      };
      const unreadable = () => {
        onResults(told, files.slice(told).map((file) => failure(file, unloaded(file))));
        return files.length;
      };
      return request(conversion, { type: 'convert', files }, {
        onPartial(data) {
          if (data.type === 'progress') onProgress(data.index, data.done, data.total);
          else if (data.type === 'results') {
            told = data.from + data.results.length;
            onResults(data.from, data.results);
          } else return false;
          return true;
        },
        onCrash: lost,
        onUnloaded: unreadable,
      }).then((answer) => (typeof answer === 'number' ? answer : files.length));
    },
    // Reads a converted file, given where the conversion rewrote a tag
    // (or null); resolves with its song, as the song worker reads it.
    // A small result's bytes (or null) go in place of its Blob.
    picture(blob, rewrites, bytes = null) {
      return readSong(blob, rewrites, bytes);
    },
  };
}

// Renders a song in a worker of its own, of kind 'wav' or 'encode':
// message is what wav-worker.js or encode-worker.js takes. Returns
// { done, cancel() }: done resolves with the Blob, or rejects with the
// page's words (error.words) and a script's own text (error.detail);
// cancel ends the worker, and done never settles.
export function renderAudio(kind, message, onProgress) {
  let worker = null;
  let cancelled = false;
  const fail = (words, detail) => Object.assign(new Error(words), { words, detail });
  const done = startWorker(kind).then((started) => new Promise((resolve, reject) => {
    worker = started;
    if (cancelled) worker.terminate();
    worker.onmessage = ({ data }) => {
      if (data.type === 'progress') return onProgress(data.done, data.total);
      worker.terminate();
      return data.ok ? resolve(data.blob) : reject(fail(data.words || t('export.not-rendered'), data.detail));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      reject(fail(t('export.render-memory')));
    };
    worker.postMessage(message, [message.bank]);
  }), () => {
    throw fail(t('export.no-renderer'));
  });
  return {
    done,
    cancel() {
      cancelled = true;
      worker?.terminate();
    },
  };
}

for (const key of Object.keys(urls)) {
  if (!ON_FIRST_USE.has(key)) once(key, () => fetchScript(urls[key])).catch(() => {});
}
core().catch(() => {});
