// The one-line view on a phone (390 px at pixel ratio 3), with long names:
// every row's whole name, its outcome's words and its buttons' labels can
// be read, none cut off, and a row opens in place to its full view, its
// player included, while the others stay on their lines.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { browserSuite, convertFiles, example } from './harness.mjs';
import { writeInputs } from './inputs.mjs';

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const suite = browserSuite('phone-rows', { contextOptions: PHONE });

// Names that were cut to a few letters ("Angel_…", "Ba…"): one long word,
// words in Hangul, a short one; every fifth file is no Qel file, for the
// longest outcome ("converted with a warning, not playable").
const NAMES = ['Angel_of_the_morning_extended_version_remastered_2024', '아주 긴 노래 제목이 여기에 있습니다 정말 길어요', 'Ba'];

// Every element of a row that holds words, with whether any of its text
// is cut: wider than its box, or past the row's edge, which clips.
function clipped(page) {
  return page.evaluate(() => {
    const out = [];
    for (const row of document.querySelectorAll('#results > li')) {
      const edge = row.getBoundingClientRect();
      for (const node of row.querySelectorAll('.name, .state, .actions .button, .actions button')) {
        if (!node.checkVisibility()) continue;
        const box = node.getBoundingClientRect();
        const cut = node.scrollWidth > node.clientWidth + 1 || box.left < edge.left || box.right > edge.right + 0.5 ||
          box.bottom > edge.bottom + 0.5 || getComputedStyle(node).textOverflow === 'ellipsis';
        if (cut) out.push(`${row.dataset.file}: ${node.className} "${node.textContent}"`);
      }
    }
    return out;
  });
}

test('on a phone, one-line rows show whole names, outcomes and labels, and open in place', async () => {
  const { page } = suite;
  const song = readFileSync(example);
  const list = Array.from({ length: 60 }, (_, k) => [`${NAMES[k % 3]} ${k}.qel`, k % 5 === 4 ? 'not a song' : song]);
  await convertFiles(page, writeInputs(suite.dir, list));
  assert.equal(await page.getByLabel('One line a row').isChecked(), true);
  assert.deepEqual(await clipped(page), []);
  // The download's visible label is "Download", its name the file's.
  const first = page.locator('#results > li').first();
  assert.equal(await first.getByRole('link', { name: `Download ${NAMES[0]} 0.mid` }).isVisible(), true);
  assert.equal(await first.locator('.roll').isVisible(), false);

  // Opened in place: its player, picture and messages, and nothing of the
  // others changes.
  const row = page.locator('#results > li').nth(1);
  const open = row.getByRole('button', { name: `Open ${NAMES[1]} 1.qel` });
  assert.equal(await open.getAttribute('aria-expanded'), 'false');
  await open.click();
  const close = row.getByRole('button', { name: `Close ${NAMES[1]} 1.qel` });
  assert.equal(await close.getAttribute('aria-expanded'), 'true');
  await row.getByRole('button', { name: `Play ${NAMES[1]} 1.mid` }).waitFor();
  assert.equal(await row.locator('[data-messages]').isVisible(), true);
  assert.equal(await row.locator('[data-inspector]').count(), 1);
  await page.waitForFunction(() => document.querySelectorAll('#results > li')[1].querySelector('canvas').width > 0);
  assert.equal(await page.getByLabel('One line a row').isChecked(), true);
  assert.equal(await page.locator('#results > li').nth(2).locator('.player').count(), 0, 'a closed row got its player');
  assert.deepEqual(await clipped(page), []);

  await close.click();
  assert.equal(await row.locator('.player').isVisible(), false);
  assert.equal(await open.getAttribute('aria-expanded'), 'false');
});
