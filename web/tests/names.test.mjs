// One name everywhere: what a row's controls show, what their download
// attribute gives, what Chromium saves and what the zip holds are one
// name; and the zip's names read right in Info-ZIP's unzip, which
// honours an entry's UTF-8 flag only from a Unix host.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { browserSuite, convertFiles, waitForRows } from './harness.mjs';
import { header, notesTrack, track } from './inputs.mjs';

const suite = browserSuite('names');
const song = Buffer.concat([header(1), track(notesTrack(2))]);

// Each name holds a character that Chromium would save otherwise than it
// shows: a direction override (saved as "_" where the row showed
// nothing), a zero-width joiner, a soft hyphen, a leading tilde and a
// leading dot.
const NAMES = [
  ['\u0623\u063a\u0646\u064a\u0629\u202edim.lqe.qel', '\u0623\u063a\u0646\u064a\u0629dim.lqe.mid'],
  ['\u{1F468}\u200d\u{1F469}.qel', '\u{1F468}_\u{1F469}.mid'],
  ['soft\u00adhyphen.qel', 'soft_hyphen.mid'],
  ['~tilde.qel', '_tilde.mid'],
  ['.hidden.qel', '_hidden.mid'],
];

test('a download is saved under the very name its row shows', async () => {
  const paths = NAMES.map(([name]) => {
    const path = join(suite.dir, 'flat', name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, song);
    return path;
  });
  await convertFiles(suite.page, paths);
  for (const [source, saved] of NAMES) {
    const row = suite.page.locator(`#results > li[data-file="${source}"]`);
    const link = row.locator('a[download]');
    assert.equal(await link.getAttribute('download'), saved, JSON.stringify(source));
    assert.equal(await link.textContent(), `Download ${saved}`);
    const [download] = await Promise.all([suite.page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), saved, JSON.stringify(source));
  }
  // The WAV is named from the same name.
  const row = suite.page.locator(`#results > li[data-file="${NAMES[0][0]}"]`);
  const wav = NAMES[0][1].replace(/\.mid$/, '.wav');
  const [download] = await Promise.all([
    suite.page.waitForEvent('download', { timeout: 60000 }),
    row.getByRole('button', { name: `Download ${wav}` }).click(),
  ]);
  assert.equal(download.suggestedFilename(), wav);
});

test('unzip lists Korean, Japanese and emoji names as they are', async () => {
  const top = join(suite.dir, 'folder');
  const names = ['\uc74c\uc545/\ub178\ub798.qel', '\u6b4c/\u3046\u305f.qel', '\u{1F3B5} tune.qel'];
  const paths = names.map((name) => {
    const path = join(top, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, song);
    return path;
  });
  const before = await suite.page.locator('#results > li').count();
  await suite.page.setInputFiles('#folder-input', top);
  await waitForRows(suite.page, before + paths.length);
  const download = suite.page.waitForEvent('download');
  await suite.page.click('#download-all');
  const zip = join(suite.dir, 'results.zip');
  await (await download).saveAs(zip);
  const listed = spawnSync('unzip', ['-l', zip], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  assert.equal(listed.status, 0, listed.stderr);
  for (const name of names) {
    const entry = `folder/${name.replace(/\.qel$/, '.mid')}`;
    assert.ok(listed.stdout.split('\n').some((line) => line.endsWith(`   ${entry}`)),
      `${entry} is not listed as it is:\n${listed.stdout}`);
  }
});
