// The page's workers and its WebAssembly module, fetched once as the page
// loads, so that a network lost later never stops a conversion or a zip.
// Each worker is started from a blob: address of its script: a worker from
// blob: is bound by the page's own Content-Security-Policy, whatever
// headers the server sends, while one from its own address would be bound
// only by the policy in those headers, which a static server rarely sends.
import wasmUrl from 'qel2mid-core.wasm?url';
import conversionUrl from './worker.js?worker&url';
import pictureUrl from './picture-worker.js?worker&url';
import zipUrl from './zip-worker.js?worker&url';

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

const urls = { conversion: conversionUrl, picture: pictureUrl, zip: zipUrl };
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
export function core() {
  return once('core', compileCore);
}

// Resolves with a started worker of that kind: 'conversion', 'picture' or
// 'zip'.
export async function startWorker(kind) {
  const url = await once(kind, () => fetchScript(urls[kind]));
  return new Worker(url, { type: 'module', name: kind });
}

for (const key of Object.keys(urls)) once(key, () => fetchScript(urls[key])).catch(() => {});
core().catch(() => {});
