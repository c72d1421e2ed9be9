// The page's conversion rate in Chromium against the native tool's, on
// the same 64 MiB input, in one run:
//
//   node bench/web_bench.mjs <site folder> <native qel2mid> [runs]
//
// for instance node bench/web_bench.mjs build-web/site build/qel2mid.
// The page's figure is its whole conversion of a chosen file: reading it
// into the WebAssembly module's memory, converting it there and making
// the download, as its worker times them; the module's conversion alone
// is shown beside it. The native figure is the tool's run from a file to
// a file on tmpfs. Nothing here is part of the test run.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const tool = resolve(process.argv[3] || 'build/qel2mid');
const runs = Number(process.argv[4] || 7);
const { openPage, waitForRows } = await import('../web/tests/harness.mjs');
const { acrossBlocks, random } = await import('../web/tests/inputs.mjs');

const MIB = 64;
const work = mkdtempSync('/dev/shm/qel2mid-web-bench-');
const source = join(work, 'bench.qel');
writeFileSync(source, acrossBlocks(random(64), MIB));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rate = (ms) => MIB / (ms / 1000);

const nativeMs = [];
for (let k = 0; k < runs; k += 1) {
  const out = join(work, 'native.mid');
  const started = performance.now();
  const run = spawnSync(tool, [source, out]);
  nativeMs.push(performance.now() - started);
  if (run.status !== 0) throw new Error(`the native tool exited ${run.status}`);
  rmSync(out);
}

const browser = await openPage();
const pageMs = [];
const coreMs = [];
try {
  for (let k = 0; k < runs; k += 1) {
    await browser.page.setInputFiles('#file-input', [source]);
    await waitForRows(browser.page, k + 1);
    const timings = await browser.page.evaluate(
      (n) => JSON.parse(document.querySelectorAll('#results > li')[n].dataset.timings),
      k,
    );
    pageMs.push(timings.read + timings.convert + timings.output);
    if (process.env.QEL2MID_BENCH_DETAIL) console.log(timings);
    coreMs.push(timings.convert);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}

const n = median(nativeMs);
const p = median(pageMs);
const c = median(coreMs);
console.log(`${MIB} MiB, median of ${runs} runs each`);
console.log(`  native tool, file to file on tmpfs: ${n.toFixed(1)} ms, ${rate(n).toFixed(0)} MiB/s`);
console.log(`  page, read + convert + download:    ${p.toFixed(1)} ms, ${rate(p).toFixed(0)} MiB/s`);
console.log(`  page's WebAssembly conversion:      ${c.toFixed(1)} ms, ${rate(c).toFixed(0)} MiB/s`);
console.log(`  page rate / native rate: ${(n / p).toFixed(2)} (aim at least 0.5);` +
  ` WebAssembly conversion alone: ${(n / c).toFixed(2)}`);
