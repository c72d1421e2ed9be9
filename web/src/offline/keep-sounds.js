// "Keep sounds for offline use": the player's sound bank is fetched on the
// first Play, which offline is too late. This control fetches it at the
// user's word, through the service worker, which keeps it; an installed
// app fetches it on its own once installed, when it opens in a window of
// its own, or when files are launched into it.
import { BANK_BYTES, BANK_PATH, fetchPageBank, onBankFetched } from '../player/bank.js';
import { formatBytes } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';
import { onLanguageChange } from '../i18n/page-language.js';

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
  const size = () => formatBytes(BANK_BYTES);
  let busy = false;
  // The line's state as a key, so that a change of language says it again.
  let said = null;

  function say(key) {
    said = key;
    state.textContent = key ? t(key, { size: size() }) : '';
  }

  function kept() {
    button.hidden = true;
    say('sounds.kept');
  }

  async function keep() {
    if (busy) return;
    busy = true;
    button.disabled = true;
    say('sounds.fetching');
    try {
      await controlled();
      await fetchPageBank();
      if (await isKept()) kept();
      else say('sounds.not-kept');
    } catch {
      say('sounds.not-fetched');
    } finally {
      busy = false;
      button.disabled = false;
    }
  }

  const label = () => {
    button.textContent = t('sounds.keep', { size: size() });
    if (said) say(said);
  };
  label();
  onLanguageChange(label);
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
