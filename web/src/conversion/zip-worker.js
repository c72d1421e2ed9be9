// Packs the converted files into one .zip off the page's thread.
import { zipSync } from 'fflate';
import { errorText } from '../shell/words.js';

const UNIX = 3;
// A regular file, rw-r--r--, in the top half as Unix keeps it.
const FILE_MODE = 0o100644 * 0x10000;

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
    // Each entry says it was made on Unix, as a file readable by all:
    // Info-ZIP's unzip honours an entry's UTF-8 name only from a Unix
    // host, and lists a Korean or Japanese name from MS-DOS as garbage.
    const zipped = zipSync(files, { level: total > 64 << 20 ? 0 : 6, os: UNIX, attrs: FILE_MODE });
    postMessage({ ok: true, blob: new Blob([zipped], { type: 'application/zip' }) });
  } catch (error) {
    postMessage({ ok: false, reason: errorText(error) });
  }
};
