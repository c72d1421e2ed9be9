// A key signature in the page's language. The song reader names a key as
// musicians write it in English ("B♭ major"), which scripts read in
// data-key; Korean and Japanese name the tonic by letters of their own and
// put the accidental first ("내림나장조", "変ロ長調").
import { t } from '../i18n/catalogue.js';

const ACCIDENTALS = { '♯': 'key.sharp', '♭': 'key.flat' };

export function keyWords(key) {
  if (key === 'invalid') return t('inspector.key-invalid');
  if (!key) return t('inspector.key-none');
  const parts = /^([A-G])([♯♭]?) (major|minor)$/.exec(key);
  if (!parts) return key;
  const [, letter, accidental, mode] = parts;
  const tonic = accidental ? t(ACCIDENTALS[accidental], { tonic: t(`key.${letter}`) }) : t(`key.${letter}`);
  return t(`key.${mode}`, { tonic });
}
