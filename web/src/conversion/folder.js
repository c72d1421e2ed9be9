// Files dropped on the page, with every .qel file inside dropped folders.
import { isQelName } from './names.js';

function fileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// A folder's reader gives its entries a batch at a time, until an empty
// batch.
async function entriesOf(directory) {
  const reader = directory.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return all;
    all.push(...batch);
  }
}

async function collect(entry, path, out) {
  if (entry.isFile) {
    if (isQelName(entry.name)) out.push({ file: await fileOf(entry), path: path + entry.name });
  } else if (entry.isDirectory) {
    const children = await entriesOf(entry);
    children.sort((a, b) => a.name.localeCompare(b.name));
    for (const child of children) await collect(child, `${path}${entry.name}/`, out);
  }
}

// Every file dropped on its own is taken, whatever its name, as the tool
// takes any file it is given; from folders only .qel files.
export async function droppedFiles(dataTransfer) {
  const items = Array.from(dataTransfer.items || []).filter((item) => item.kind === 'file');
  const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (entries.length === 0 || entries.some((entry) => entry === null)) {
    return Array.from(dataTransfer.files || []).map((file) => ({ file, path: file.name }));
  }
  const out = [];
  for (const entry of entries) {
    if (entry.isFile) {
      out.push({ file: await fileOf(entry), path: entry.name });
    } else {
      await collect(entry, '', out);
    }
  }
  return out;
}

// A folder chosen through the folder input: its .qel files, by path.
export function chosenFolder(fileList) {
  return Array.from(fileList)
    .filter((file) => isQelName(file.name))
    .map((file) => ({ file, path: file.webkitRelativePath || file.name }))
    .sort((a, b) => a.path.localeCompare(b.path));
}
