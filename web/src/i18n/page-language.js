// The page's language, chosen before any other module of the page says a
// word: the one the reader picked before, kept in the browser, else the
// first of the browser's languages that the page speaks. The language
// picker (select[data-language]) changes it; the page's own fixed words,
// each element marked data-i18n, are then written again in it.
import { element } from '../shell/dom.js';
import { LANGUAGES, language, preferredLanguage, setLanguage, t } from './catalogue.js';

const STORED = 'qel2mid-language';

function stored() {
  try {
    return window.localStorage.getItem(STORED);
  } catch {
    return null;
  }
}

function keep(code) {
  try {
    window.localStorage.setItem(STORED, code);
  } catch {
    // A browser that keeps nothing still shows the language for this visit.
  }
}

setLanguage(LANGUAGES.includes(stored()) ? stored() : preferredLanguage(navigator.languages ?? [navigator.language]));

// The few tags that a key's words may hold are made as elements, and the
// rest is text: a catalogue's words are never read as markup.
const TAGS = /<(code|strong|kbd)>(.*?)<\/\1>/g;

function write(node, text) {
  const parts = [];
  let last = 0;
  for (const match of text.matchAll(TAGS)) {
    parts.push(text.slice(last, match.index), element(match[1], {}, match[2]));
    last = match.index + match[0].length;
  }
  parts.push(text.slice(last));
  node.replaceChildren(...parts);
}

function writePageText() {
  document.documentElement.lang = language();
  document.title = t('page.title');
  document.querySelector('meta[name="description"]')?.setAttribute('content', t('page.description'));
  for (const node of document.querySelectorAll('[data-i18n]')) write(node, t(node.dataset.i18n));
}

// Parts of the page that draw words of their own are told after a change,
// to draw them again in the new language.
const redraws = new Set();
export function onLanguageChange(redraw) {
  redraws.add(redraw);
}

// changed is told after a change, for the words that other parts of the
// page drew themselves.
export function mountLanguagePicker(select, changed = () => {}) {
  select.value = language();
  writePageText();
  select.addEventListener('change', () => {
    setLanguage(select.value);
    keep(language());
    writePageText();
    for (const redraw of redraws) redraw();
    changed();
  });
}
