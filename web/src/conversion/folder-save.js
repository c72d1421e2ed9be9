// "Save all to a folder": every converted file written into a folder the
// user picks, under the same paths as in the zip, where the browser can
// write to a folder (showDirectoryPicker). Nothing there is overwritten: a
// name that is taken gets the first free number, as the zip's do.
import { zipNames } from './names.js';

export const canSaveToFolder = () => typeof window.showDirectoryPicker === 'function';

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    try {
      await folder.getDirectoryHandle(name);
      return true;
    } catch {
      return false;
    }
  }
}

async function freeName(folder, name) {
  let free = name;
  for (let n = 2; await exists(folder, free); n += 1) {
    free = name.replace(/(\.[^.]*)?$/, (ext) => ` (${n})${ext}`);
  }
  return free;
}

async function writeOne(top, path, blob) {
  const parts = path.split('/');
  let folder = top;
  for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create: true });
  const handle = await folder.getFileHandle(await freeName(folder, parts.at(-1)), { create: true });
  const writable = await handle.createWritable();
  await writable.write(blob);
  // The file is written only once its close says so.
  await writable.close();
}

// Resolves with the number of files written; rejects with the picker's
// AbortError when the user picks no folder.
export async function saveToFolder(jobs) {
  const top = await window.showDirectoryPicker({ mode: 'readwrite', id: 'qel2mid-results' });
  const names = zipNames(jobs.map((job) => job.zipPath));
  for (const [k, job] of jobs.entries()) await writeOne(top, names[k], job.blob);
  return jobs.length;
}
