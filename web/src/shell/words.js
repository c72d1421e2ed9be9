import { language, t } from '../i18n/catalogue.js';

// Counts in words, for every thread of the page: "1 track", "2 tracks".
export function plural(n, one, many = `${one}s`) {
  return `${n} ${n === 1 ? one : many}`;
}

// A script's own text of an error, kept for whoever looks into the page
// (data-detail) and never shown as the page's words.
export function errorText(error) {
  return String(error && error.message ? error.message : error);
}

// A size in bytes as people read it, in the page's language.
export function formatBytes(n) {
  if (n < 1024) return t('size.bytes', { n });
  const [unit, scale, digits] = n < 1 << 20 ? ['KiB', 1024, 1] : n < 1 << 30 ? ['MiB', 1 << 20, 1] : ['GiB', 1 << 30, 2];
  return `${(n / scale).toLocaleString(language(), { minimumFractionDigits: digits, maximumFractionDigits: digits })} ${unit}`;
}
