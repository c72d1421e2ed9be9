// The page's words in every language it speaks: each catalogue has every
// key of English's and no other, each key names the same values in every
// language, each count gives the plural forms its language needs, and
// every key the page uses is in English's.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const web = new URL('..', import.meta.url).pathname;
const folder = join(web, 'src', 'i18n');
const catalogues = Object.fromEntries(readdirSync(folder).filter((f) => f.endsWith('.json'))
  .map((f) => [f.replace(/\.json$/, ''), JSON.parse(readFileSync(join(folder, f), 'utf8'))]));
const english = catalogues.en;
const forms = (words) => (typeof words === 'string' ? [words] : Object.values(words));
const named = (words) => [...new Set(forms(words).flatMap((text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1])))].sort();

test('the page speaks English, Korean and Japanese', () => {
  assert.deepEqual(Object.keys(catalogues).sort(), ['en', 'ja', 'ko']);
});

test('every language has every key, naming the same values', () => {
  for (const [code, catalogue] of Object.entries(catalogues)) {
    assert.deepEqual(Object.keys(catalogue).sort(), Object.keys(english).sort(), `${code}'s keys`);
    for (const [key, words] of Object.entries(catalogue)) {
      assert.deepEqual(named(words), named(english[key]), `${code} ${key}`);
      assert.equal(typeof words, typeof english[key], `${code} ${key}: a count in one language is a count in all`);
    }
  }
});

test('each count has the plural forms of its language', () => {
  for (const [code, catalogue] of Object.entries(catalogues)) {
    const needed = new Intl.PluralRules(code).resolvedOptions().pluralCategories.sort();
    for (const [key, words] of Object.entries(catalogue)) {
      if (typeof words === 'string') continue;
      assert.deepEqual(Object.keys(words).sort(), needed, `${code} ${key}`);
    }
  }
});

function sources(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? sources(path) : path.endsWith('.js') ? [path] : [];
  });
}

test('every key the page uses is in the catalogue', () => {
  const used = new Set();
  const html = readFileSync(join(web, 'index.html'), 'utf8');
  for (const m of html.matchAll(/data-i18n="([^"]+)"/g)) used.add(m[1]);
  for (const file of sources(join(web, 'src'))) {
    for (const m of readFileSync(file, 'utf8').matchAll(/\bt\('([\w.-]+)'/g)) used.add(m[1]);
  }
  const missing = [...used].filter((key) => !(key in english));
  assert.deepEqual(missing, []);
});
