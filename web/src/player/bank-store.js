// The sound bank that the user chose, kept in the browser's IndexedDB, so
// that it is theirs across reloads and offline: one record, its file's
// name and its bytes.
const DATABASE = 'qel2mid-sounds';
const STORE = 'bank';
const KEY = 'chosen';

function open() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Runs one request on the store and settles with its result once the
// transaction is written (or read).
async function run(mode, ask) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = ask(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

// { name, bytes (a Blob) } or null; null too where the browser keeps no
// database (a private window may refuse it).
export async function keptBank() {
  if (typeof indexedDB === 'undefined') return null;
  try {
    return (await run('readonly', (store) => store.get(KEY))) || null;
  } catch {
    return null;
  }
}

export const keepBank = (name, bytes) => run('readwrite', (store) => store.put({ name, bytes }, KEY));

export const forgetBank = () => run('readwrite', (store) => store.delete(KEY));
