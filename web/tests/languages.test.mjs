// The page in English, Korean and Japanese: chosen from the browser's
// languages, and by the language picker, kept across reloads; <html lang>
// follows; the page's own words are the catalogue's while the tool's
// messages and the file names stay byte for byte what they are; and axe
// finds no violation in any of them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { convertFiles, example, native, openPage, rows, workDir } from './harness.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const catalogue = (code) => JSON.parse(readFileSync(new URL(`../src/i18n/${code}.json`, import.meta.url), 'utf8'));
const dir = workDir('languages');

async function violations(page) {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

for (const [locale, code] of [['en-GB', 'en'], ['ko-KR', 'ko'], ['ja-JP', 'ja']]) {
  test(`a browser in ${locale} gets the page in its language, and axe finds nothing`, async () => {
    // The policy is bypassed only so that axe's script gets in.
    const browser = await openPage({ contextOptions: { locale, bypassCSP: true } });
    try {
      const { page } = browser;
      const words = catalogue(code);
      assert.equal(await page.getAttribute('html', 'lang'), code);
      assert.equal(await page.title(), words['page.title']);
      assert.equal(await page.textContent('#choose-heading'), words['choose.heading']);
      assert.equal(await page.inputValue('select[data-language]'), code);
      await convertFiles(page, [example]);
      const [row] = await rows(page);
      // The tool's own words and the file's name are never translated.
      assert.equal(row.messages, native(example, dir).messages);
      assert.equal(row.file, 'twinkle.qel');
      assert.deepEqual(await violations(page), []);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
}

test('the language picked is kept across reloads', async () => {
  const browser = await openPage({ contextOptions: { locale: 'en-US' } });
  try {
    const { page } = browser;
    await page.selectOption('select[data-language]', 'ja');
    assert.equal(await page.getAttribute('html', 'lang'), 'ja');
    assert.equal(await page.textContent('#results-heading'), catalogue('ja')['results.heading']);
    await page.reload();
    assert.equal(await page.getAttribute('html', 'lang'), 'ja');
    assert.equal(await page.inputValue('select[data-language]'), 'ja');
    assert.equal(await page.textContent('#results-heading'), catalogue('ja')['results.heading']);
  } finally {
    await browser.close();
  }
});
