// The page's service worker, so that the page works with no network after
// its first visit. The build writes the list of the site's files and a
// cache name made from their hash in place of the two names below; this
// file itself is served from the site's top folder.
//
// Every file of the site is fetched into the cache when a version is
// installed, and answered from it first. Any other request of the page
// to its own site (a sound bank fetched on first Play, say) is answered
// from the cache too once it has been fetched, so that it also works
// offline afterwards. No request to another site is ever handled here.
//
// A new version waits until the page's "Reload to update" asks it to take
// over: a page that holds results is never reloaded behind its back.
const CACHE = self.QEL2MID_CACHE;
const FILES = self.QEL2MID_FILES;
const PREFIX = 'qel2mid-';

const scoped = (path) => new URL(path, self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) =>
      // reload: past the browser's HTTP cache, which may still hold the
      // previous version's index.html.
      cache.addAll(FILES.map((file) => new Request(scoped(file), { cache: 'reload' })))),
  );
});

// Caches of older versions go once no other window may still need them:
// an open tab of an older version loads its own files from them.
async function tidy() {
  const windows = await self.clients.matchAll({ type: 'window' });
  if (windows.length > 1) return;
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
  }
}

self.addEventListener('activate', (event) => {
  // claim: the first visit's page is then served by this worker too.
  event.waitUntil(self.clients.claim().then(tidy));
});

self.addEventListener('message', (event) => {
  if (event.data === 'skip-waiting') self.skipWaiting();
  else if (event.data === 'tidy') event.waitUntil(tidy());
});

// This version's own file first: an older version's cache, kept while a
// page of it is open, holds files of the same name (index.html) that
// would otherwise be found first. A file of an older version's alone (a
// hashed script that an open old page loads late) is found there.
async function lookup(request) {
  const own = await (await caches.open(CACHE)).match(request);
  return own || caches.match(request);
}

async function fromCache(request) {
  const hit = await lookup(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok && response.type === 'basic' && !request.headers.has('range')) {
    const cache = await caches.open(CACHE);
    await cache.put(request, response.clone());
  }
  return response;
}

async function page(request) {
  const hit = await (await caches.open(CACHE)).match(scoped('index.html'));
  return hit || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? page(request) : fromCache(request));
});
