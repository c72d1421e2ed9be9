// Lighthouse (12.2.3, pinned: 13 needs a newer Node.js) gives 100 for
// accessibility, best practices and SEO, on a desktop and on a phone 390
// px wide, for the page as it opens and once it holds a batch of results;
// in dark mode on both too, since the page has colours of its own there.
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { desktopConfig, startFlow } from 'lighthouse';
import puppeteer from 'puppeteer-core';
import { CHROMIUM_ARGS, example, findChromium, serveSite, workDir } from './harness.mjs';
import { random, tagRich, writeInputs } from './inputs.mjs';

const dir = workDir('lighthouse');
const CATEGORIES = ['accessibility', 'best-practices', 'seo'];

const phone = {
  extends: 'lighthouse:default',
  settings: {
    onlyCategories: CATEGORIES,
    formFactor: 'mobile',
    screenEmulation: { mobile: true, width: 390, height: 844, deviceScaleFactor: 3, disabled: false },
    throttlingMethod: 'provided',
  },
};
const desktop = {
  ...desktopConfig,
  settings: { ...desktopConfig.settings, onlyCategories: CATEGORIES, throttlingMethod: 'provided' },
};

function inputs() {
  const twinkle = join(dir, 'twinkle.qel');
  copyFileSync(example, twinkle);
  return [twinkle, ...writeInputs(dir, [['noise.bin', tagRich(random(8), 400)], ['short.qel', Buffer.from('ABhd')]])];
}

const DARK = ['--force-dark-mode'];

for (const [where, config, dark] of [['desktop', desktop, false], ['phone', phone, false],
  ['desktop in dark mode', desktop, true], ['phone in dark mode', phone, true]]) {
  test(`Lighthouse gives 100 on a ${where}, opened and after a batch`, async () => {
    const server = await serveSite();
    const browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      // Playwright adds this itself; Chromium run as root needs it.
      args: [...CHROMIUM_ARGS, '--no-sandbox', ...(dark ? DARK : [])],
    });
    try {
      const page = await browser.newPage();
      const flow = await startFlow(page, { config });
      await flow.navigate(`${server.origin}/`);
      assert.equal(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), dark);
      const input = await page.$('#file-input');
      await input.uploadFile(...inputs());
      await page.waitForFunction(() => {
        const rows = document.querySelectorAll('#results > li');
        return rows.length === 3 && Array.from(rows).every((r) => r.dataset.playable);
      }, { timeout: 120000 });
      await flow.snapshot();
      const result = await flow.createFlowResult();
      for (const step of result.steps) {
        const { lhr } = step;
        for (const id of CATEGORIES) {
          const category = lhr.categories[id];
          const failing = category.auditRefs
            .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
            .map((ref) => `${ref.id}: ${lhr.audits[ref.id].title}`);
          assert.equal(category.score, 1, `${where}, ${step.name || lhr.gatherMode}, ${id}: ${failing.join('; ')}`);
        }
      }
    } finally {
      await browser.close();
      await server.close();
    }
  });
}
