// "Keep sounds for offline use": the player's sound bank is fetched on the
// first Play, which offline is too late. This control fetches it at the
// user's word, through the service worker, which keeps it; an installed
// app fetches it on its own once installed, when it opens in a window of
// its own, or when files are launched into it.
import { BANK_BYTES, BANK_PATH, fetchPageBank, onBankFetched } from '../player/bank.js';
import { formatBytes } from '../shell/words.js';

const bankUrl = () => new URL(BANK_PATH, document.baseURI).href;

async function isKept() {
  return Boolean(await caches.match(bankUrl()));
}

// The service worker in control, so that what the page fetches is kept.
async function controlled() {
  const sw = navigator.serviceWorker;
  await sw.ready;
  if (sw.controller) return;
  await new Promise((done) => sw.addEventListener('controllerchange', done, { once: true }));
}

// Returns installed(), which the page calls when it learns that it is the
// installed app (files were launched into it).
export function keepSounds({ line, button, state }) {
  if (!('serviceWorker' in navigator) || !('caches' in window) || !/^https?:$/.test(window.location.protocol)) {
    return { installed() {} };
  }
  const size = formatBytes(BANK_BYTES);
  button.textContent = `Keep sounds for offline use (${size})`;
  let busy = false;

  function kept() {
    button.hidden = true;
    state.textContent = `The sounds (${size}) are kept for offline use.`;
  }

  async function keep() {
    if (busy) return;
    busy = true;
    button.disabled = true;
    state.textContent = `Fetching the sounds (${size})…`;
    try {
      await controlled();
      await fetchPageBank();
      if (await isKept()) kept();
      else state.textContent = 'The sounds were fetched but could not be kept; try again later.';
    } catch {
      state.textContent = 'The sounds could not be fetched; try again while online.';
    } finally {
      busy = false;
      button.disabled = false;
    }
  }

  button.addEventListener('click', keep);
  // A Play or a WAV export fetched the bank through the service worker,
  // which keeps it before it answers: the line says so at once.
  onBankFetched(() => {
    if (!busy) isKept().then((yes) => yes && kept(), () => {});
  });
  isKept().then((yes) => {
    line.hidden = false;
    if (yes) {
      kept();
      return;
    }
    // An installed app is used offline: it keeps the sounds without being
    // asked, as soon as it is installed or opened.
    if (window.matchMedia('(display-mode: standalone)').matches) keep();
  }, () => {});
  const installed = () => {
    isKept().then((yes) => (yes ? kept() : keep()), () => {});
  };
  window.addEventListener('appinstalled', installed);
  return { installed };
}
