// "Download all": the converted files packed into one .zip, off the page's
// thread, each under its path within the chosen folder.
import { t } from '../i18n/catalogue.js';
import { zipNames } from './names.js';
import { startWorker } from '../shell/workers.js';

// Resolves with the zip's Blob, or rejects with a reason in words.
export function packZip(jobs) {
  const names = zipNames(jobs.map((job) => job.zipPath));
  return startWorker('zip').then((zipper) => new Promise((resolve, reject) => {
    zipper.onmessage = (event) => {
      zipper.terminate();
      if (event.data.ok) resolve(event.data.blob);
      else reject(new Error(event.data.reason));
    };
    zipper.onerror = (event) => {
      event.preventDefault();
      zipper.terminate();
      reject(new Error(t('zip.out-of-memory')));
    };
    zipper.postMessage({ entries: jobs.map((job, k) => ({ name: names[k], blob: job.blob })) });
  }), () => {
    throw new Error(t('zip.no-packer'));
  });
}
