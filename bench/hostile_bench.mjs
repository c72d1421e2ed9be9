// The page against songs made to hurt it, in Chromium: how long a batch of
// hostile songs (web/tests/hostile-songs.mjs, with 50,000 empty tracks and
// twenty files that claim 2^28 bytes each besides) takes to be judged,
// the longest task of the page's thread meanwhile, and the most memory the
// browser's processes hold; then how long Play takes to start a song of a
// million notes, ended and not, and Stop to stop it, and the longest task
// meanwhile:
//
//   node bench/hostile_bench.mjs <site folder> [runs]
//
// for instance node bench/hostile_bench.mjs build-web/site. Nothing here
// is part of the test run.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 3);
const { openPage, waitForRows } = await import('../web/tests/harness.mjs');
const hostile = await import('../web/tests/hostile-songs.mjs');

// Every long task of the page's thread, kept from before any page script.
const LONG_TASKS = `(() => {
  window.__longest = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
  }).observe({ type: 'longtask', buffered: true });
})();`;

// The resident memory of this script's processes (the browser and all of
// its own), in MiB.
function browserMiB() {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // A process that ended meanwhile.
    }
  }
  let kib = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        kib += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child}/status`, 'utf8'))?.[1] || 0);
      } catch {
        // As above.
      }
      walk(child);
    }
  };
  walk(process.pid);
  return kib / 1024;
}

const work = mkdtempSync('/dev/shm/qel2mid-hostile-bench-');
const write = (name, bytes) => {
  const path = join(work, name);
  writeFileSync(path, bytes);
  return path;
};
const batch = [
  ...hostile.HOSTILE_BATCH.map(([name, bytes]) => write(name, bytes)),
  write('empty-tracks-50000.qel', hostile.emptyTracks(50000)),
  ...Array.from({ length: 20 }, (_, k) => write(`claims-${k + 1}.qel`, hostile.CLAIMS)),
];
const songs = {
  'ended-1000000.qel': write('ended-1000000.qel', hostile.endedNotes(1000000)),
  'unended-1000000.qel': write('unended-1000000.qel', hostile.unendedNotes(1000000)),
};

// Milliseconds from the Play click to the player's playing state, and
// from the Stop click to its stopped state.
async function playAndStop(page, file) {
  const item = page.locator(`#results > li[data-file="${file}"]`);
  const name = file.replace(/\.qel$/, '.mid');
  await item.getByRole('button', { name: `Play ${name}` }).waitFor({ timeout: 120000 });
  await page.evaluate(() => {
    window.__longest = 0;
  });
  const started = Date.now();
  await item.getByRole('button', { name: `Play ${name}` }).click();
  await page.waitForFunction((f) => document.querySelector(`[data-file="${f}"] .player`).dataset.state === 'playing',
    file, { timeout: 120000, polling: 10 });
  const play = Date.now() - started;
  const stopping = Date.now();
  await item.getByRole('button', { name: `Stop ${name}` }).click();
  await page.waitForFunction((f) => document.querySelector(`[data-file="${f}"] .player`).dataset.state === 'stopped',
    file, { timeout: 120000, polling: 10 });
  const stop = Date.now() - stopping;
  return { play, stop, longest: await page.evaluate(() => window.__longest) };
}

const results = [];
try {
  for (let k = 0; k < runs; k += 1) {
    const browser = await openPage({ initScript: LONG_TASKS });
    try {
      const { page } = browser;
      let peak = browserMiB();
      const sampler = setInterval(() => {
        peak = Math.max(peak, browserMiB());
      }, 100);
      const started = Date.now();
      await page.setInputFiles('#file-input', batch);
      await waitForRows(page, batch.length, 300000);
      const judged = Date.now() - started;
      const longest = await page.evaluate(() => window.__longest);
      clearInterval(sampler);
      const played = {};
      for (const [file, path] of Object.entries(songs)) {
        await page.getByRole('button', { name: 'Clear results' }).click();
        await page.setInputFiles('#file-input', [path]);
        await waitForRows(page, 1, 300000);
        played[file] = await playAndStop(page, file);
      }
      results.push({ judged, longest, peak, played });
    } finally {
      await browser.close();
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const show = (xs, unit, digits = 0) =>
  `median ${median(xs).toFixed(digits)} ${unit} (${xs.map((x) => x.toFixed(digits)).join(', ')})`;
console.log(`${batch.length} hostile files judged in: ${show(results.map((r) => r.judged / 1000), 's', 2)}`);
console.log(`longest task of the page's thread meanwhile: ${show(results.map((r) => r.longest), 'ms')}`);
console.log(`most memory of the browser's processes: ${show(results.map((r) => r.peak), 'MiB')}`);
for (const file of Object.keys(songs)) {
  console.log(`${file}: Play to playing ${show(results.map((r) => r.played[file].play), 'ms')}, ` +
    `Stop to stopped ${show(results.map((r) => r.played[file].stop), 'ms')}, ` +
    `longest task meanwhile ${show(results.map((r) => r.played[file].longest), 'ms')}`);
}
