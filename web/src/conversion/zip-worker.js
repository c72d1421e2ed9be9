// Packs the converted files into one .zip off the page's thread.
import { zipSync } from 'fflate';
import { errorText } from '../shell/words.js';

self.onmessage = async (event) => {
  const { entries } = event.data;
  try {
    const files = {};
    let total = 0;
    for (const { name, blob } of entries) {
      files[name] = new Uint8Array(await blob.arrayBuffer());
      total += blob.size;
    }
    // MIDI files shrink well; large batches are stored, to finish quickly.
    const zipped = zipSync(files, { level: total > 64 << 20 ? 0 : 6 });
    postMessage({ ok: true, blob: new Blob([zipped], { type: 'application/zip' }) });
  } catch (error) {
    postMessage({ ok: false, reason: errorText(error) });
  }
};
