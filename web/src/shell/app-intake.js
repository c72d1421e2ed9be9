// Every way the app takes files besides its pickers and drops: the shipped
// example, a paste, the system's Share sheet (through the service worker)
// and files opened with the installed app; and the Install button, where
// the browser offers one.
import { t } from '../i18n/catalogue.js';
import { SHARED_CACHE, SHARED_NAME } from '../offline/shared-files.js';

const EXAMPLE = { path: './examples/twinkle.qel', name: 'twinkle.qel' };

async function exampleFile() {
  const response = await fetch(EXAMPLE.path);
  if (!response.ok) throw new Error(`${response.status}`);
  return new File([await response.blob()], EXAMPLE.name);
}

// The files a share handed the service worker, taken once: the cache is
// emptied as they are read, so that a reload does not convert them again.
async function sharedFiles() {
  const cache = await caches.open(SHARED_CACHE);
  const files = [];
  for (const request of await cache.keys()) {
    const response = await cache.match(request);
    const name = decodeURIComponent(response.headers.get(SHARED_NAME) || 'shared.qel');
    files.push(new File([await response.blob()], name));
    await cache.delete(request);
  }
  return files;
}

function takeShared(add, say) {
  const url = new URL(window.location.href);
  if (!url.searchParams.has('shared') || !('caches' in window)) return;
  url.searchParams.delete('shared');
  window.history.replaceState(null, '', url.href);
  sharedFiles().then((files) => add(files), () => say(t('choose.shared-unreadable')));
}

function offerInstall(button) {
  let offer = null;
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    offer = event;
    button.hidden = false;
  });
  button.addEventListener('click', async () => {
    if (!offer) return;
    const asked = offer;
    offer = null;
    button.hidden = true;
    await asked.prompt();
  });
  window.addEventListener('appinstalled', () => {
    offer = null;
    button.hidden = true;
  });
}

// add takes File objects; say puts words on the status line; installed
// is told when the page runs as the installed app.
export function takeFilesEveryWay({ exampleButton, installButton, add, say, installed }) {
  exampleButton.addEventListener('click', () => {
    exampleFile().then((file) => add([file]), () => say(t('choose.example-failed')));
  });
  document.addEventListener('paste', (event) => {
    const files = Array.from(event.clipboardData?.files ?? []);
    if (files.length === 0) return;
    event.preventDefault();
    add(files);
  });
  takeShared(add, say);
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (launch) => {
      const files = await Promise.all(launch.files.map((handle) => handle.getFile()));
      if (files.length === 0) return;
      add(files);
      installed();
    });
  }
  offerInstall(installButton);
}
