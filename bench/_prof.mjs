import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
process.env.QEL2MID_SITE = resolve(process.argv[2]);
const count = Number(process.argv[3]);
const { openPage } = await import('../web/tests/harness.mjs');
const work = mkdtempSync('/dev/shm/prof-');
const paths = [];
for (let k = 0; k < count; k += 1) { const p = join(work, `s ${k}.qel`); copyFileSync('examples/twinkle.qel', p); paths.push(p); }
const b = await openPage({ contextOptions: process.env.DESK ? { viewport: { width: 1280, height: 900 } } : { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 } });
const cdp = await b.page.context().newCDPSession(b.page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.start');
const t0 = Date.now();
await b.page.setInputFiles('#file-input', paths);
await b.page.waitForFunction((n) => { const r = document.querySelectorAll('#results > li'); return r.length >= n && [...r].every((x) => x.dataset.playable); }, count, { timeout: 600000, polling: 1000 });
console.log('total', Date.now() - t0);
const { profile } = await cdp.send('Profiler.stop');
const self = new Map();
const dt = profile.timeDeltas; const byId = new Map(profile.nodes.map((n) => [n.id, n]));
for (let i = 0; i < profile.samples.length; i++) { const n = byId.get(profile.samples[i]); const k = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}`; self.set(k, (self.get(k) || 0) + dt[i] / 1000); }
console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(0)} ms ${k}`).join('\n'));
await b.close(); rmSync(work, { recursive: true });
