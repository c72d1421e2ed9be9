// The sound bank that the player and the exports play with: the one the
// user chose (bank-choice.js), else the page's own, which the page fetches
// itself, so that the service worker answers from its cache offline once
// the bank has been fetched once.
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

export const BANK_PATH = 'sounds/TimGM6mb.sf2';
export const PAGE_BANK_NAME = 'TimGM6mb.sf2';
// Its size in bytes, written in by the build.
export const BANK_BYTES = QEL2MID_BANK_BYTES;

// A failure said in the page's own words, which the row shows; the
// script's or the library's own text goes with it only as its cause, for
// whoever looks into the page.
export function failed(words, cause) {
  const error = new Error(words);
  error.words = words;
  if (cause !== undefined) error.detail = errorText(cause);
  return error;
}

// Told of each fetch of the bank that succeeded: whoever says whether the
// sounds are kept learns that a Play's own fetch kept them.
const fetchedListeners = new Set();
export function onBankFetched(listener) {
  fetchedListeners.add(listener);
}

export async function fetchPageBank() {
  let response;
  try {
    response = await fetch(new URL(BANK_PATH, document.baseURI));
  } catch (error) {
    throw failed(t('bank.offline'), error);
  }
  if (!response.ok) throw failed(t('bank.http', { status: String(response.status) }));
  const bytes = await response.arrayBuffer();
  for (const listener of fetchedListeners) listener();
  return bytes;
}

// The chosen bank's bytes (a Blob) while one is in use, else null; set by
// bank-choice.js.
let chosen = null;
const listeners = new Set();

export function useBank(bytes) {
  chosen = bytes;
  for (const listener of listeners) listener();
}

// Calls listener whenever the bank in use changes.
export function onBankChange(listener) {
  listeners.add(listener);
}

// Settles once the bank kept from an earlier visit is known, so that the
// first Play does not start with the page's bank in its place.
let known = Promise.resolve();
export function whenBankKnown(promise) {
  known = promise.catch(() => {});
}

// A buffer of the bank in use, the caller's own (the synthesizer takes it
// over).
export async function fetchBank() {
  await known;
  return chosen ? chosen.arrayBuffer() : fetchPageBank();
}
