import { language, t } from '../i18n/catalogue.js';

// A script's own text of an error, kept for whoever looks into the page
// (data-detail) and never shown as the page's words.
export function errorText(error) {
  return String(error && error.message ? error.message : error);
}

// A length's whole seconds, counted as a clock counts them: a second is
// shown once it has passed. The player's total, its position and the
// inspector's length all count so, so that a row never shows two lengths
// and the position never reads past the total.
export function wholeSeconds(seconds) {
  return Math.max(0, Math.floor(seconds + 1e-6));
}

// A time as m:ss, "3:57".
export function clockTime(seconds) {
  const whole = wholeSeconds(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// A length as "3 min 57 s", or under a minute "6.9 s", tenths counted as
// the seconds are, so that its whole seconds are the player's; past a day,
// which only damaged times give, in days: "124 days".
export function spokenLength(seconds) {
  if (seconds < 60) return t('length.seconds', { s: (Math.floor(seconds * 10 + 1e-6) / 10).toFixed(1) });
  if (seconds > 86400) return t('length.days', { n: Math.round(seconds / 86400) });
  const whole = wholeSeconds(seconds);
  return t('length.minutes', { m: Math.floor(whole / 60), s: whole % 60 });
}

// A size in bytes as people read it, in the page's language.
export function formatBytes(n) {
  if (n < 1024) return t('size.bytes', { n });
  const [unit, scale, digits] = n < 1 << 20 ? ['KiB', 1024, 1] : n < 1 << 30 ? ['MiB', 1 << 20, 1] : ['GiB', 1 << 30, 2];
  return `${(n / scale).toLocaleString(language(), { minimumFractionDigits: digits, maximumFractionDigits: digits })} ${unit}`;
}
