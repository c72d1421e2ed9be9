// Whether a chosen file is a sound bank the synthesizer can play: read
// with the synthesizer's own loader (in bank-check-worker.js), before it
// is kept or handed on, so that a file that is not one is refused in
// words and the bank in use stays.
import { SoundBankLoader } from 'spessasynth_core';
import { t } from '../i18n/catalogue.js';

const WORDS = {
  notBank: (name) => t('bank.not-bank', { name }),
  unreadable: (name) => t('bank.unreadable', { name }),
  empty: (name) => t('bank.empty', { name }),
};

const tag = (bytes, at) => String.fromCharCode(...bytes.subarray(at, at + 4));

// Resolves with null when buffer is a bank, else with the page's words
// ({ words, detail }) saying why not.
export function checkBank(name, buffer) {
  const bytes = new Uint8Array(buffer);
  const kind = bytes.length >= 12 && tag(bytes, 0) === 'RIFF' ? tag(bytes, 8) : '';
  if (kind !== 'sfbk' && kind !== 'DLS ') return { words: WORDS.notBank(name), detail: `RIFF form ${JSON.stringify(kind)}` };
  let bank;
  try {
    bank = SoundBankLoader.fromArrayBuffer(buffer);
  } catch (error) {
    return { words: WORDS.unreadable(name), detail: String(error && error.message ? error.message : error) };
  }
  if (!bank.presets || bank.presets.length === 0) return { words: WORDS.empty(name), detail: 'no presets' };
  return null;
}
