import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
process.env.QEL2MID_SITE = resolve(process.argv[2]);
const count = Number(process.argv[3]);
const { openPage } = await import('../web/tests/harness.mjs');
const work = mkdtempSync('/dev/shm/prof-');
const paths = [];
for (let k = 0; k < count; k += 1) { const p = join(work, `s ${k}.qel`); copyFileSync('examples/twinkle.qel', p); paths.push(p); }
const b = await openPage({ contextOptions: process.env.DESK ? { viewport: { width: 1280, height: 900 } } : { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
const cdp = await b.page.context().newCDPSession(b.page);
const events = [];
cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
const t0 = Date.now();
await b.page.setInputFiles('#file-input', paths);
await b.page.waitForFunction((n) => { const r = document.querySelectorAll('#results > li'); return r.length >= n && [...r].every((x) => x.dataset.playable); }, count, { timeout: 600000, polling: 1000 });
console.log('total', Date.now() - t0);
await cdp.send('Tracing.end');
await done;
const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
const by = new Map();
for (const e of events) if (e.ph === 'X' && e.dur && mains.has(`${e.pid}:${e.tid}`)) { const k = `${e.name}`; const v = by.get(k) || [0, 0]; v[0] += e.dur / 1000; v[1]++; by.set(k, v); }
console.log([...by].sort((a, b) => b[1][0] - a[1][0]).slice(0, 20).map(([k, v]) => `${v[0].toFixed(0)} ms ${v[1]}x ${k}`).join('\n'));
await b.close(); rmSync(work, { recursive: true });
