// Runs one browser test file, or exits 77 (which CTest reports as skipped)
// when what it needs is missing: Chromium, the built page, or the native
// tool that the page is held against.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { findChromium } from './harness.mjs';

const file = process.argv[2];
const missing = [];
if (!findChromium()) missing.push('Chromium (Debian package chromium, or QEL2MID_CHROMIUM)');
if (!existsSync(`${process.env.QEL2MID_SITE}/index.html`)) missing.push(`the page in ${process.env.QEL2MID_SITE}`);
if (!existsSync(process.env.QEL2MID_NATIVE_TOOL || '')) {
  missing.push(`the native tool ${process.env.QEL2MID_NATIVE_TOOL} (build it with the README's command)`);
}
if (missing.length > 0) {
  console.log(`skipped: missing ${missing.join(', ')}`);
  process.exit(77);
}
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', file], { stdio: 'inherit' });
process.exit(run.status === null ? 1 : run.status);
