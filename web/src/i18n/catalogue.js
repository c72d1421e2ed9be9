// The page's own words in the reader's language: English, Korean or
// Japanese. Each language's words are a file of their own (en.json,
// ko.json, ja.json), under the same keys; a key's words may name values
// in braces ("{n} files") and, for a count, give a form for each plural
// category of that language ("one", "other"), as Intl.PluralRules names
// them. Numbers are written as the language writes them (Intl).
//
// Every thread imports this file. The page chooses the language; each
// worker is started with it in its name ("qel2mid ko song"), since a worker
// has neither the page's choice nor its storage.
// Imported as JSON by their attribute, which vite and node both take.
import en from './en.json' with { type: 'json' };
import ja from './ja.json' with { type: 'json' };
import ko from './ko.json' with { type: 'json' };

export const CATALOGUES = { en, ko, ja };
export const LANGUAGES = Object.keys(CATALOGUES);

let current = 'en';
let plurals = new Intl.PluralRules('en');
let numbers = new Intl.NumberFormat('en');

export function setLanguage(code) {
  current = LANGUAGES.includes(code) ? code : 'en';
  plurals = new Intl.PluralRules(current);
  numbers = new Intl.NumberFormat(current);
}

export const language = () => current;

// The first of the reader's languages that the page speaks, by its
// primary subtag ("ko-KR" is Korean), else English.
export function preferredLanguage(languages) {
  for (const tag of languages) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (LANGUAGES.includes(primary)) return primary;
  }
  return 'en';
}

function fill(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => {
    const value = values[name];
    if (value === undefined) return whole;
    return typeof value === 'number' ? numbers.format(value) : String(value);
  });
}

// The words of key in the current language, with values filled in; a
// count's form is chosen by values.n. A key that a language lacks falls
// back to English, which has every key (a test holds every language to
// English's keys).
export function t(key, values = {}) {
  const words = CATALOGUES[current][key] ?? en[key];
  if (words === undefined) return key;
  const text = typeof words === 'string' ? words : words[plurals.select(values.n ?? 0)] ?? words.other;
  return fill(text, values);
}

// The words of key around a part that the caller makes itself (a name's
// element, say), which the words name {name}: the languages put it in
// different places. Returns the text before it, the part and the text
// after it, leaving out an empty text.
export function around(key, values, part) {
  const [before, after = ''] = t(key, { ...values, name: '\uFFFC' }).split('\uFFFC');
  return [before, part, after].filter((piece) => piece !== '');
}

// A number alone, as the language writes it ("3,000").
export const formatNumber = (n) => numbers.format(n);

// Inside a worker, the language it was started with.
const started = typeof document === 'undefined' && typeof self !== 'undefined' && /^qel2mid (\w+)/.exec(self.name || '');
if (started) setLanguage(started[1]);
