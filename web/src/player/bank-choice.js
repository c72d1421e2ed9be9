// "Choose a sound bank…" and "Default sounds": the page-wide choice of the
// bank that Play and every export use. A bank chosen is checked, kept in
// the browser (bank-store.js) and used from then on, across reloads and
// offline; a file that is not a bank is refused in words and the bank in
// use stays. The [data-bank] element says which bank plays
// (data-bank-name) and how its choice stands (data-bank-state: default,
// loading, ready or refused).
import { keepBank, keptBank, forgetBank } from './bank-store.js';
import { PAGE_BANK_NAME, useBank, whenBankKnown } from './bank.js';
import { startWorker } from '../shell/workers.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// The words, in the page's language when they are said.
const WORDS = {
  get page() { return t('bank.page'); },
  loading: (name) => t('bank.loading', { name }),
  ready: (name) => t('bank.ready', { name }),
  notKept: (name) => t('bank.not-kept', { name }),
  stays: (words, name) => t('bank.stays', { words, name }),
  get pageOwn() { return t('bank.page-own'); },
  checkFailed: (name) => t('bank.check-failed', { name }),
};

// The checker's verdict on file (bank-check.js): null for a bank, else
// { words, detail }. The worker ends with the check.
async function checked(file) {
  const worker = await startWorker('bank');
  try {
    return await new Promise((resolve) => {
      worker.onmessage = ({ data }) => resolve(data);
      worker.onerror = (event) => {
        event.preventDefault();
        resolve({ words: WORDS.checkFailed(file.name), detail: event.message || 'the checker failed' });
      };
      file.arrayBuffer().then((buffer) => worker.postMessage({ name: file.name, buffer }, [buffer]),
        (error) => resolve({ words: WORDS.checkFailed(file.name), detail: errorText(error) }));
    });
  } finally {
    worker.terminate();
  }
}

// elements: { box ([data-bank]), input, reset (the "Default sounds"
// button), state (the words) }.
export function bankChoice({ box, input, reset, state }) {
  let inUse = PAGE_BANK_NAME;
  function show(bankState, words, detail) {
    box.dataset.bankState = bankState;
    box.dataset.bankName = inUse;
    state.textContent = words;
    reset.hidden = inUse === PAGE_BANK_NAME && bankState !== 'loading';
    if (detail) box.dataset.detail = detail;
    else delete box.dataset.detail;
  }

  function choose(name, bytes) {
    inUse = name;
    useBank(bytes);
    show('ready', WORDS.ready(name));
  }

  async function chosen(file) {
    show('loading', WORDS.loading(file.name));
    const refusal = await checked(file);
    if (refusal) {
      show('refused', WORDS.stays(refusal.words, inUse === PAGE_BANK_NAME ? WORDS.pageOwn : inUse), refusal.detail);
      return;
    }
    const bytes = new Blob([file], { type: 'application/octet-stream' });
    choose(file.name, bytes);
    try {
      await keepBank(file.name, bytes);
    } catch (error) {
      show('ready', WORDS.notKept(file.name), errorText(error));
    }
  }

  input.addEventListener('change', () => {
    const [file] = input.files;
    input.value = '';
    if (file) chosen(file).catch((error) => show('refused', WORDS.stays(errorText(error), inUse), errorText(error)));
  });
  reset.addEventListener('click', () => {
    inUse = PAGE_BANK_NAME;
    useBank(null);
    show('default', WORDS.page);
    forgetBank().catch(() => {});
    input.focus();
  });

  show('default', WORDS.page);
  // The bank kept from an earlier visit, which the first Play waits for.
  whenBankKnown(keptBank().then((kept) => {
    if (kept) choose(kept.name, kept.bytes);
  }));
}
