// "Download all": the converted files packed into one .zip, off the page's
// thread, each under its path within the chosen folder.
import { zipNames } from './names.js';

// Resolves with the zip's Blob, or rejects with a reason in words.
export function packZip(jobs) {
  const names = zipNames(jobs.map((job) => job.zipPath));
  return new Promise((resolve, reject) => {
    const zipper = new Worker(new URL('./zip-worker.js', import.meta.url), { type: 'module' });
    zipper.onmessage = (event) => {
      zipper.terminate();
      if (event.data.ok) resolve(event.data.blob);
      else reject(new Error(event.data.reason));
    };
    zipper.onerror = (event) => {
      event.preventDefault();
      zipper.terminate();
      reject(new Error('the browser ran out of memory'));
    };
    zipper.postMessage({ entries: jobs.map((job, k) => ({ name: names[k], blob: job.blob })) });
  });
}
