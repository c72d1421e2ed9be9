// How long a large song waits in the page between its download being
// offered and its Play button, over rounds in one page with "Clear
// results" between them, and the page's memory once each round is
// cleared:
//
//   node bench/song_bench.mjs <site folder> [rounds] [notes]
//
// for instance node bench/song_bench.mjs build-web/site 3 150000. The
// song is one track of that many notes, made here. Nothing here is part
// of the test run.
import { mkdtempSync, rmSync } from 'node:fs';
import { resolve } from 'node:path';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const rounds = Number(process.argv[3] || 3);
const count = Number(process.argv[4] || 150000);
const { openPage } = await import('../web/tests/harness.mjs');
const { header, notesTrack, track, writeInputs } = await import('../web/tests/inputs.mjs');

const work = mkdtempSync('/dev/shm/qel2mid-song-bench-');
const [path] = writeInputs(work, [['big.qel', Buffer.concat([header(1), track(notesTrack(count))])]]);

// Marks, in the page's own clock, the moment the row is done (its
// download offered) and the moment its Play button appears.
const WATCH = () => {
  window.marks = {};
  new MutationObserver(() => {
    const row = document.querySelector('#results > li');
    if (!row) return;
    if (row.dataset.state === 'done' && !window.marks.offered) window.marks.offered = performance.now();
    if (row.querySelector('.player button.play') && !window.marks.play) window.marks.play = performance.now();
    if (row.dataset.playable && !window.marks.judged) window.marks.judged = performance.now();
  }).observe(document.getElementById('results'), { subtree: true, childList: true, attributes: true });
};

const browser = await openPage();
const { page } = browser;
const cdp = await page.context().newCDPSession(page);
const heapMiB = async () => {
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  return usedSize / (1 << 20);
};
console.log(`one track of ${count} notes, ${rounds} rounds in one page`);
console.log('round  offered to Play (s)  page heap after Clear (MiB)');
try {
  for (let round = 1; round <= rounds; round += 1) {
    await page.evaluate(WATCH);
    await page.setInputFiles('#file-input', [path]);
    await page.waitForFunction(() => window.marks.play || (window.marks.judged && !document.querySelector('.player')),
      null, { timeout: 180000 });
    const marks = await page.evaluate(() => window.marks);
    await page.click('#clear-results');
    await page.waitForFunction(() => document.querySelectorAll('#results > li').length === 0);
    const heap = await heapMiB();
    const waited = marks.play ? ((marks.play - marks.offered) / 1000).toFixed(2) : 'no Play';
    console.log(`${round}      ${waited.padStart(8)}             ${heap.toFixed(1)}`);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
