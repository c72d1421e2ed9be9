// The page for everyone: axe-core finds no violation on a desktop and on
// a phone 390 px wide, in dark mode on both and on a desktop at 200 %
// zoom, before and after a batch of every kind of result; the batch's
// progress bar keeps a readable width;
// nothing is wider than the phone's screen; each control shows a focus
// ring of its own; the newest result is scrolled into view on a phone;
// the rows' inspectors, open, are read as well.
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { convertFiles, example, openPage, workDir } from './harness.mjs';
import { header, notesTrack, random, tagRich, track, writeInputs } from './inputs.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const dir = workDir('accessibility');

const DESKTOP = { viewport: { width: 1280, height: 900 } };
const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// One of each kind of row, with long names that must wrap on a phone.
function batch() {
  const long = `${'a-very-long-name-without-spaces-'.repeat(5)}end`;
  const twinkle = join(dir, `${long}.qel`);
  copyFileSync(example, twinkle);
  const named = Buffer.concat([header(1), track(Buffer.concat([
    Buffer.from([0, 0xff, 0x03, 60]), Buffer.from('T'.repeat(60)), notesTrack(3),
  ]))]);
  return [twinkle, ...writeInputs(dir, [
    ['نغمة.qel', named],
    ['noise.bin', tagRich(random(4), 500)],
    ['header-only.qel', Buffer.from('ABhd')],
  ])];
}

// axe's findings, with the policy bypassed only so that its script gets
// in; the notices that appear only at times are shown for it too.
async function violations(page) {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const shown = ['update', 'file-notice'].map((id) => document.getElementById(id));
    for (const e of shown) e.hidden = false;
    const result = await window.axe.run(document);
    for (const e of shown) e.hidden = true;
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// Elements whose right edge lies past the screen.
async function overflowing(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const out = [];
    if (document.documentElement.scrollWidth > width) out.push(`the page: ${document.documentElement.scrollWidth}`);
    for (const e of document.querySelectorAll('body *')) {
      const box = e.getBoundingClientRect();
      if (box.width > 0 && box.right > width + 0.5) out.push(`${e.tagName}.${e.className}: ${box.right}`);
    }
    return out;
  });
}

const DARK = { ...DESKTOP, colorScheme: 'dark' };
const PHONE_DARK = { ...PHONE, colorScheme: 'dark' };
// A screen 1,600 pixels wide at 200 % zoom: half as many CSS pixels, each
// two wide, where the batch line's label only just fits beside its bar.
const ZOOMED = { viewport: { width: 800, height: 450 }, deviceScaleFactor: 2 };

// Guards against the batch's progress bar shrunk to a sliver beside a
// long label: it keeps 10rem, or the whole line where that is narrower.
async function progressReadable(page) {
  const [bar, line] = await page.evaluate(() => ['#batch-progress', '.progress-line']
    .map((selector) => document.querySelector(selector).getBoundingClientRect().width));
  assert.ok(bar >= Math.min(160, line) - 0.5, `the progress bar is ${bar} px wide of ${line}`);
}

for (const [where, contextOptions] of [['desktop', DESKTOP], ['phone', PHONE], ['desktop in dark mode', DARK],
  ['phone in dark mode', PHONE_DARK], ['desktop at 200 % zoom', ZOOMED]]) {
  test(`axe finds nothing on a ${where}, before and after a batch`, async () => {
    const browser = await openPage({ contextOptions: { ...contextOptions, bypassCSP: true } });
    try {
      const { page } = browser;
      assert.deepEqual(await violations(page), [], 'before a batch');
      await convertFiles(page, batch());
      if (where === 'phone') {
        // The newest result was brought into view.
        const box = await page.locator('#results > li').last().boundingBox();
        assert.ok(box.y < 844 && box.y + box.height > 0, `the newest row is off the screen at ${box.y}`);
        // A song last: its Play is on the screen once its controls exist
        // (the row was once scrolled to before its player was there).
        const [song] = writeInputs(dir, [['last.qel', readFileSync(example)]]);
        await convertFiles(page, [song]);
        const play = await page.getByRole('button', { name: 'Play last.mid' }).boundingBox();
        assert.ok(play.y >= 0 && play.y + play.height <= 844, `Play is off the screen at ${play.y}`);
      }
      // Every inspector open, as a user opens one to read it.
      await page.$$eval('details[data-inspector]', (all) => all.forEach((d) => { d.open = true; }));
      assert.deepEqual(await violations(page), [], 'after a batch, the inspectors open');
      assert.deepEqual(await overflowing(page), [], 'wider than the screen');
      await progressReadable(page);
      // The tool's leading line feed stays in the messages' text but shows
      // no empty line. What is shown is read from the styles, since a row
      // far from the screen is not rendered, and has no innerText.
      const shown = await page.$$eval('[data-messages]', (all) => all.map((e) => [e.textContent,
        Array.from(e.childNodes).filter((n) => n.nodeType === Node.TEXT_NODE || getComputedStyle(n).display !== 'none')
          .map((n) => n.textContent).join('')]));
      for (const [text, seen] of shown) assert.equal(seen, text.replace(/^\n/, ''));
    } finally {
      await browser.close();
    }
  });
}

test('each control shows a focus ring of its own', async () => {
  const browser = await openPage({ contextOptions: DESKTOP });
  try {
    const { page } = browser;
    await convertFiles(page, batch());
    const seen = [];
    for (let k = 0; k < 40; k += 1) {
      await page.keyboard.press('Tab');
      const state = await page.evaluate(() => {
        const focused = document.activeElement;
        if (!focused || focused === document.body) return null;
        // A picker's input is seen through its label.
        const shown = focused.type === 'file' ? focused.labels[0] : focused;
        const ringed = Array.from(document.querySelectorAll('body *'))
          .filter((e) => getComputedStyle(e).outlineStyle !== 'none' && getComputedStyle(e).outlineWidth !== '0px');
        return {
          name: `${focused.tagName} ${focused.id || focused.getAttribute('aria-label') || focused.textContent}`.trim(),
          ringed: ringed.length,
          own: ringed.includes(shown),
        };
      });
      if (state === null) break;
      if (seen.some((s) => s.name === state.name)) break;
      seen.push(state);
    }
    assert.ok(seen.length >= 6, `only ${seen.length} controls were reached: ${seen.map((s) => s.name)}`);
    // In a row, Play comes right after the download, before the tracks'
    // checkboxes, however many tracks the song has.
    const names = seen.map((s) => s.name);
    const download = names.findIndex((n) => /^A Download a-very-long/.test(n));
    assert.match(names[download + 1] || '', /^BUTTON Play a-very-long/, `${names}`);
    for (const s of seen) {
      assert.ok(s.own, `${s.name} shows no ring`);
      assert.equal(s.ringed, 1, `${s.name}: ${s.ringed} rings at once`);
    }
  } finally {
    await browser.close();
  }
});

test('where the browser can share files, each result has a Share button that shares it', async () => {
  // Desktop Chromium on Linux shares nothing; a phone's browser is stood
  // in for by a navigator that can.
  const phoneShare = () => {
    window.shared = [];
    Object.defineProperty(navigator, 'canShare', { value: (data) => Boolean(data && data.files) });
    Object.defineProperty(navigator, 'share', {
      value: async (data) => {
        window.shared.push(...data.files.map((f) => `${f.name} ${f.type} ${f.size}`));
      },
    });
  };
  const browser = await openPage({ initScript: phoneShare, contextOptions: PHONE });
  try {
    const { page } = browser;
    const [path] = writeInputs(dir, [['shared.qel', Buffer.from('ABhdABrk\0\0\0\0')]]);
    await convertFiles(page, [path]);
    await page.getByRole('button', { name: 'Share shared.mid' }).click();
    await page.waitForFunction(() => window.shared.length > 0);
    assert.deepEqual(await page.evaluate(() => window.shared), ['shared.mid audio/midi 12']);
  } finally {
    await browser.close();
  }
});
