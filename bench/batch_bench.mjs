// A large batch on a phone: many tiny songs chosen at once, in Chromium
// emulating a phone 390 px wide at pixel ratio 3, through the page's own
// file input:
//
//   node bench/batch_bench.mjs <site folder> [files]
//
// for instance node bench/batch_bench.mjs build-web/site 3000. It prints
// the time until every row is done and judged, the time of each half of
// the batch, the longest task on the page's thread, the slowest click
// (clicks made through the browser's input every half second during the
// batch, timed by the browser's Event Timing from input to the next
// paint), the page's height, and the growth of the browser's processes
// (their proportional set size, sampled every half second). Beside it, in
// the same browser and the same run, it times the floor: a bare page that
// reads each file once, makes a Blob and a blob: address of it and
// inserts a one-line row, which is all a page must do with a file it is
// given. Nothing here is part of the test run.
import { readFileSync, readdirSync, rmSync, mkdtempSync, copyFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const count = Number(process.argv[3] || 3000);
const { openPage, example } = await import('../web/tests/harness.mjs');

const song = example || resolve('examples/twinkle.qel');
const work = mkdtempSync('/dev/shm/qel2mid-batch-bench-');
const paths = [];
for (let k = 0; k < count; k += 1) {
  const path = join(work, `song ${String(k).padStart(4, '0')}.qel`);
  copyFileSync(song, path);
  paths.push(path);
}

// The browser's processes: the one launched and all its descendants.
function tree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone between the listing and the read.
    }
  }
  const out = [root];
  for (let k = 0; k < out.length; k += 1) {
    for (const [pid, parent] of parents) if (parent === out[k]) out.push(pid);
  }
  return out;
}

function pssKiB(root) {
  let total = 0;
  for (const pid of tree(root).slice(1)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      // Gone, or not readable.
    }
  }
  return total;
}

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const browser = await openPage({ contextOptions: PHONE });
const { page, context } = browser;
// The browser is this process's child: its processes are all of ours
// but this one.
const pid = process.pid;
page.on('crash', () => console.log(`the page crashed; the browser's processes were at ${(pssKiB(pid) / 1024).toFixed(0)} MiB`));

// The floor: each file read once, a Blob and its address made, and a row
// of one line inserted, every file asked for at once (one after another,
// each read waits for the browser's process, and takes three times as
// long in all), as the simplest page would. It
// runs in a tab of its own in the same browser; its time is from just
// before the files are given to the last row's insertion.
const FLOOR_PAGE = `<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<input id="file-input" type="file" multiple><ol id="rows"></ol>
<script>
document.getElementById('file-input').addEventListener('change', async (event) => {
  const list = document.getElementById('rows');
  await Promise.all(Array.from(event.target.files, async (file) => {
    const bytes = await file.arrayBuffer();
    const href = URL.createObjectURL(new Blob([bytes], { type: 'audio/midi' }));
    const row = document.createElement('li');
    const link = document.createElement('a');
    link.href = href;
    link.download = file.name;
    link.textContent = file.name + ' converted, ' + bytes.byteLength + ' bytes';
    row.append(link);
    list.append(row);
  }));
  window.floorDone = performance.now();
});
</script>`;

async function floor() {
  const tab = await context.newPage();
  try {
    await tab.setContent(FLOOR_PAGE);
    const startedInPage = await tab.evaluate(() => performance.now());
    await tab.setInputFiles('#file-input', paths);
    await tab.waitForFunction(() => window.floorDone !== undefined, null, { timeout: 600000, polling: 100 });
    return (await tab.evaluate(() => window.floorDone)) - startedInPage;
  } finally {
    await tab.close();
  }
}

const floors = [await floor()];
try {
  await page.evaluate(() => {
    window.benchDone = [];
    window.benchJudged = [];
    window.benchLongest = 0;
    window.benchClicks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.benchLongest = Math.max(window.benchLongest, entry.duration);
        (window.benchLong ||= []).push([Math.round(entry.startTime), Math.round(entry.duration)]);
      }
    }).observe({ type: 'longtask', buffered: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (entry.name === 'click' || entry.name === 'pointerup') {
          window.benchClicks.push(entry.duration);
          (window.benchClickParts ||= []).push([Math.round(entry.processingStart - entry.startTime),
            Math.round(entry.processingEnd - entry.processingStart), entry.duration]);
        }
      }
    }).observe({ type: 'event', durationThreshold: 16, buffered: true });
    // When each row was done, and when each was judged (data-playable
    // set), in the page's own clock.
    new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.attributeName === 'data-state' && change.target.dataset.state === 'done' && change.oldValue !== 'done') {
          window.benchDone.push(performance.now());
        } else if (change.attributeName === 'data-playable' && change.oldValue === null) {
          window.benchJudged.push(performance.now());
        }
      }
    }).observe(document.getElementById('results'), {
      subtree: true, attributes: true, attributeFilter: ['data-state', 'data-playable'], attributeOldValue: true,
    });
  });
  const before = pssKiB(pid);
  let peak = before;
  let clicks = 0;
  const sampler = setInterval(() => {
    peak = Math.max(peak, pssKiB(pid));
  }, 500);
  const startedInPage = await page.evaluate(() => performance.now());
  await page.setInputFiles('#file-input', paths);
  for (;;) {
    const left = await page.evaluate((n) => n - window.benchJudged.length, count);
    if (left === 0) break;
    // A click on the page's heading, through the browser's own input.
    await page.mouse.click(100, 30);
    clicks += 1;
    await new Promise((done) => setTimeout(done, 500));
  }
  clearInterval(sampler);
  peak = Math.max(peak, pssKiB(pid));
  const seen = await page.evaluate(() => ({
    done: window.benchDone,
    longest: window.benchLongest,
    long: (window.benchLong || []).sort((a, b) => b[1] - a[1]).slice(0, 6),
    clickParts: (window.benchClickParts || []).sort((a, b) => b[2] - a[2]).slice(0, 6),
    clicks: window.benchClicks,
    judged: window.benchJudged,
    height: document.documentElement.scrollHeight,
  }));
  const half = seen.done[Math.floor(count / 2) - 1] - startedInPage;
  const all = seen.done[count - 1] - startedInPage;
  const total = Math.max(...seen.judged) - startedInPage;
  floors.push(await floor());
  const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
  console.log(`${count} files on a phone (390 px, pixel ratio 3)`);
  console.log(`  floor (read once, Blob, address, one-line row): ${floors.map(seconds).join(' before, ')} after`);
  console.log(`  all done and judged: ${seconds(total)} (${(total / Math.min(...floors)).toFixed(2)} times the faster floor,` +
    ` ${(total / Math.max(...floors)).toFixed(2)} times the slower)`);
  console.log(`  first half converted: ${(half / 1000).toFixed(1)} s, second half: ${((all - half) / 1000).toFixed(1)} s` +
    ` (ratio ${((all - half) / half).toFixed(2)})`);
  console.log(`  longest task: ${seen.longest.toFixed(0)} ms`);
  if (process.env.QEL2MID_BENCH_DETAIL) {
    console.log(`  longest tasks [ms after the files were chosen, ms]: ${JSON.stringify(seen.long.map(([at, d]) => [Math.round(at - startedInPage), d]))}`);
    console.log(`  slowest clicks [input delay, handlers, to paint, ms]: ${JSON.stringify(seen.clickParts)}`);
  }
  console.log(`  clicks: ${clicks}, slowest from input to paint: ${Math.max(0, ...seen.clicks).toFixed(0)} ms` +
    ` (${seen.clicks.filter((d) => d > 100).length} over 100 ms)`);
  console.log(`  page height: ${seen.height} px`);
  console.log(`  browser processes: ${(before / 1024).toFixed(0)} MiB before, peak ${(peak / 1024).toFixed(0)} MiB,` +
    ` growth ${((peak - before) / 1024).toFixed(0)} MiB`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
