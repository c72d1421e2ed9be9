// The page's service worker, so that the page works with no network after
// its first visit. The build writes the list of the site's files, a cache
// name made from their hash and the SHA-256 of each file fetched on first
// use in place of the three names below; this file itself is served from
// the site's top folder.
//
// Every file of the site is fetched into the cache when a version is
// installed, and answered from it first. A file fetched on first use (the
// sound bank, on the first Play) is kept in a cache of its own named by
// its bytes' hash, so that a new version of the page whose bank is the
// same does not fetch its megabytes again; a bank whose bytes are not the
// ones this version was built with is handed to the page but never kept
// under that name. Any other request of the page to its own site is
// answered from the cache too once it has been fetched. No request to
// another site is ever handled here.
//
// A new version waits until the page's "Reload to update" asks it to take
// over: a page that holds results is never reloaded behind its back.
const CACHE = self.QEL2MID_CACHE;
const FILES = self.QEL2MID_FILES;
const KEPT = self.QEL2MID_KEPT;
// Where the Share sheet posts files, and where they wait for the page.
const SHARE = self.QEL2MID_SHARE;
const PREFIX = 'qel2mid-';

const scoped = (path) => new URL(path, self.registration.scope).href;
const keptCache = (sha) => `${PREFIX}kept-${sha.slice(0, 16)}`;
// The address of a request without its query.
const bare = (url) => url.split(/[?#]/)[0];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) =>
      // reload: past the browser's HTTP cache, which may still hold the
      // previous version's index.html.
      cache.addAll(FILES.map((file) => new Request(scoped(file), { cache: 'reload' })))),
  );
});

// Caches of older versions, and kept files whose bytes this version no
// longer has, go once no other window may still need them: an open tab
// of an older version loads its own files from them.
async function tidy() {
  const windows = await self.clients.matchAll({ type: 'window' });
  if (windows.length > 1) return;
  const current = new Set([CACHE, SHARE.cache, ...Object.values(KEPT).map(keptCache)]);
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && !current.has(name)) await caches.delete(name);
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

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (x) => x.toString(16).padStart(2, '0')).join('');
}

// A file fetched on first use, from the cache named by its bytes. What
// the server sends is kept there only when its bytes are those the name
// says, so that an HTTP cache's stale copy, or a newer bank on the server
// than this version knows, never stands in that cache for the right one.
async function fromKept(request, sha) {
  const cache = await caches.open(keptCache(sha));
  const hit = await cache.match(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (!response.ok || response.type !== 'basic' || request.headers.has('range')) return response;
  const bytes = await response.arrayBuffer();
  const { status, statusText, headers } = response;
  const again = () => new Response(bytes, { status, statusText, headers });
  if (await sha256(bytes) === sha) await cache.put(request, again());
  return again();
}

// A file of the site opened as a page of its own (the licences the page
// links) is that file; any other address of the site is the page.
async function page(request) {
  const cache = await caches.open(CACHE);
  const url = bare(request.url);
  const file = FILES.find((f) => f !== 'index.html' && scoped(f) === url);
  const hit = await cache.match(scoped(file || 'index.html'));
  return hit || fetch(request);
}

// Files shared to the installed app arrive as a form's POST. They are kept
// until the page that this answer opens takes them, since a navigation
// can carry no files to the page itself.
async function receiveShare(request) {
  const form = await request.formData();
  const cache = await caches.open(SHARE.cache);
  const files = form.getAll('files').filter((value) => typeof value !== 'string');
  const stamp = Date.now();
  for (const [k, file] of files.entries()) {
    await cache.put(scoped(`${SHARE.action}/${stamp}-${k}`),
      new Response(file, { headers: { [SHARE.name]: encodeURIComponent(file.name) } }));
  }
  return Response.redirect(scoped('./?shared'), 303);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method === 'POST' && bare(request.url) === scoped(SHARE.action)) {
    event.respondWith(receiveShare(request));
    return;
  }
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  const kept = Object.keys(KEPT).find((file) => scoped(file) === bare(request.url));
  event.respondWith(kept ? fromKept(request, KEPT[kept]) : fromCache(request));
});
