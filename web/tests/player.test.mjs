// The player as the user hears it, through a tap on the page's audio
// output: the probe song's piano, drums and clarinet sound as General
// MIDI has them, Stop silences it, the position slider, the time display,
// the mute checkboxes, Pause, one song at a time and Escape; and the
// synthesizer's files come from the page's own server, the sound bank
// only once a song is played.
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { browserSuite, convertFiles, openPage, site } from './harness.mjs';
import { AUDIO_TAP, measure, note, probeSong, qelSong, tailDbfs, track } from './probe.mjs';

const suite = browserSuite('player', { initScript: AUDIO_TAP });

const row = (file) => suite.page.locator(`#results > li[data-file="${file}"]`);
const slot = (file) => row(file).locator('.player');

async function convertProbe(name) {
  const path = join(suite.dir, name);
  writeFileSync(path, probeSong());
  await convertFiles(suite.page, [path]);
}

// Waits until the song has played past seconds, then hears the block
// that reached the output just before.
async function hearAt(file, seconds) {
  await suite.page.waitForFunction(
    ([f, s]) => {
      const box = document.querySelector(`#results > li[data-file="${f}"] .player`);
      return box.dataset.state === 'playing' && Number(box.dataset.position) >= s;
    },
    [file, seconds],
    { timeout: 30000 },
  );
  return suite.page.evaluate(() => window.__hear());
}

async function waitState(file, state) {
  await suite.page.waitForFunction(
    ([f, s]) => document.querySelector(`#results > li[data-file="${f}"] .player`)?.dataset.state === s,
    [file, state],
    { timeout: 30000 },
  );
}

// Once a song is stopped, the context is suspended when its tail has
// rung out: a test that hears silence waits for that first, so that no
// earlier test's reverb is heard in it.
async function waitSuspended() {
  await suite.page.waitForFunction(() => window.__hear()?.state === 'suspended', null, { timeout: 60000 });
}

const bankFetches = () => suite.browser.served.filter((url) => url.endsWith('/sounds/TimGM6mb.sf2'));

test('piano, drums and clarinet sound as General MIDI has them, and Stop silences them', async (t) => {
  await convertProbe('probe.qel');
  // The page is open and the song converted: no bank yet.
  assert.deepEqual(bankFetches(), []);
  await row('probe.qel').getByRole('button', { name: 'Play probe.mid' }).click();
  await waitState('probe.qel', 'playing');
  assert.equal(await slot('probe.qel').getAttribute('data-engine'), 'synthesizer');

  const piano = measure(await hearAt('probe.qel', 1.0));
  const drums = measure(await hearAt('probe.qel', 3.0));
  const clarinet = measure(await hearAt('probe.qel', 5.0));
  const pianoProfile = piano.harmonics(440);
  const clarinetProfile = clarinet.harmonics(440);
  t.diagnostic(`piano: peak ${piano.peakHz.toFixed(1)} Hz, harmonics ${pianoProfile.map((x) => x.toFixed(1))}, ` +
    `flatness ${piano.flatness.toFixed(4)}, ${piano.peakDbfs.toFixed(1)} dBFS`);
  t.diagnostic(`drums: flatness ${drums.flatness.toFixed(4)}, ${drums.peakDbfs.toFixed(1)} dBFS`);
  t.diagnostic(`clarinet: peak ${clarinet.peakHz.toFixed(1)} Hz, harmonics ${clarinetProfile.map((x) => x.toFixed(1))}`);

  // A pitched instrument at A4: its strongest partial is 440 Hz, and it
  // has even harmonics (a triangle wave has none).
  assert.ok(Math.abs(piano.peakHz - 440) < 6, `piano's peak at ${piano.peakHz} Hz`);
  assert.ok(pianoProfile[1] > -30, `piano's second harmonic ${pianoProfile[1]} dB under the strongest`);
  // Drums are noise across the treble, far flatter than an instrument.
  assert.ok(drums.flatness > 0.15, `drums' flatness ${drums.flatness}`);
  assert.ok(drums.flatness > 5 * piano.flatness, `drums ${drums.flatness}, piano ${piano.flatness}`);
  // Another program gives another sound: the clarinet's harmonics stand
  // apart from the piano's.
  assert.ok(Math.abs(clarinet.peakHz - 440) < 6 || clarinet.level(440) > clarinet.level(clarinet.peakHz) - 20);
  const apart = Math.max(...pianoProfile.map((level, k) => Math.abs(level - clarinetProfile[k])));
  assert.ok(apart > 10, `the profiles differ by at most ${apart} dB`);

  await row('probe.qel').getByRole('button', { name: 'Stop probe.mid' }).click();
  await waitState('probe.qel', 'stopped');
  await waitSuspended();
  const after = await suite.page.evaluate(() => window.__hear());
  // The fade ends in silence before the context is suspended.
  assert.ok(tailDbfs(after, 1024) < -80, `after Stop: ${tailDbfs(after, 1024)} dBFS`);
  assert.equal(await row('probe.qel').locator('[data-time]').textContent(), '0:00 / 0:07');

  // The worklet and the bank came from the page's own server, the bank once.
  assert.equal(bankFetches().length, 1);
  assert.ok(suite.browser.served.some((url) => /\/assets\/spessasynth_processor[^/]*\.js$/.test(url)),
    suite.browser.served.join('\n'));
  // Everything asked of the server, by the page, its workers and the
  // worklet, is a file of the site.
  const missing = suite.browser.served
    .map((url) => decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname))
    .filter((path) => !existsSync(join(site, path.endsWith('/') ? `${path}index.html` : path)));
  assert.deepEqual(missing, []);
});

test('the position slider starts playback where it is set, and the time reads m:ss / m:ss', async () => {
  const item = row('probe.qel');
  const time = item.locator('[data-time]');
  const position = item.getByLabel('Position');
  assert.equal(await time.textContent(), '0:00 / 0:07');
  // Set while stopped: Play starts there. The crash sounds exactly at
  // 2.0 s and nothing else before 2.5 s, so it is heard only if the seek
  // does not skip a note that starts at the time sought.
  await position.fill('2');
  assert.equal(await time.textContent(), '0:02 / 0:07');
  await item.getByRole('button', { name: 'Play probe.mid' }).click();
  const crash = measure(await hearAt('probe.qel', 2.4));
  assert.ok(crash.peakDbfs > -40, `at 2.4 s: ${crash.peakDbfs} dBFS`);
  assert.match(await time.textContent(), /^0:0[23] \/ 0:07$/);

  // Set while playing: it goes on from there, the time and the cursor
  // with it. They are read once paused, which holds them still: read
  // while playing, a slow machine would see them move on past 0:04.
  await position.fill('4');
  const clarinet = measure(await hearAt('probe.qel', 4.4));
  assert.ok(clarinet.level(440) > clarinet.level(clarinet.peakHz) - 20, 'no clarinet after the seek');

  // Pause holds the place; Play goes on from it.
  await item.getByRole('button', { name: 'Pause probe.mid' }).click();
  await waitState('probe.qel', 'paused');
  const held = Number(await slot('probe.qel').getAttribute('data-position'));
  assert.equal(await time.textContent(), '0:04 / 0:07');
  const cursorAt = () => item.locator('.cursor').evaluate((c) => new DOMMatrix(getComputedStyle(c).transform).m41);
  const roll = await item.locator('canvas').boundingBox();
  const x = await cursorAt();
  assert.ok(x > roll.width * 0.5 && x < roll.width * 0.7, `cursor at ${x} of ${roll.width}`);
  await suite.page.waitForTimeout(300);
  assert.equal(Number(await slot('probe.qel').getAttribute('data-position')), held);
  assert.ok(held >= 4.4 && held < 5, `paused at ${held}`);
  await waitSuspended();
  await item.getByRole('button', { name: 'Play probe.mid' }).click();
  await waitState('probe.qel', 'playing');
  const resumed = measure(await hearAt('probe.qel', held + 0.3));
  assert.ok(resumed.level(440) > -60, 'the clarinet does not go on after Pause');
  await item.getByRole('button', { name: 'Stop probe.mid' }).click();
  await waitState('probe.qel', 'stopped');
});

test('each track in the legend has a checkbox, named as the track, that mutes it', async (t) => {
  const item = row('probe.qel');
  const names = await item.locator('.legend input[type=checkbox][data-track]').evaluateAll((boxes) =>
    boxes.map((b) => b.labels[0].textContent.trim()));
  assert.deepEqual(names, ['Piano', 'Drums', 'Clarinet', 'Harmony']);
  const position = item.getByLabel('Position');
  await waitSuspended();

  // The drums alone on their channel: muted, their section is silent.
  await item.getByRole('checkbox', { name: 'Drums' }).uncheck();
  await position.fill('2');
  await item.getByRole('button', { name: 'Play probe.mid' }).click();
  const muted = measure(await hearAt('probe.qel', 2.6));
  assert.ok(muted.peakDbfs < -80, `muted drums at ${muted.peakDbfs} dBFS`);
  // Heard again from the next note on.
  await item.getByRole('checkbox', { name: 'Drums' }).check();
  const heard = measure(await hearAt('probe.qel', 3.2));
  assert.ok(heard.peakDbfs > -40 && heard.flatness > 0.15, `drums back at ${heard.peakDbfs} dBFS`);

  // Harmony shares the clarinet's channel: muting it takes its E5 away
  // and leaves the clarinet's A4.
  await item.getByRole('checkbox', { name: 'Harmony' }).uncheck();
  await position.fill('6');
  const alone = measure(await hearAt('probe.qel', 6.4));
  await item.getByRole('checkbox', { name: 'Harmony' }).check();
  await position.fill('6');
  const together = measure(await hearAt('probe.qel', 6.4));
  const e5 = 659.26;
  t.diagnostic(`muted drums ${muted.peakDbfs.toFixed(1)} dBFS, heard ${heard.peakDbfs.toFixed(1)} dBFS; ` +
    `Harmony muted: A4 ${alone.level(440).toFixed(1)} dB, E5 ${alone.level(e5).toFixed(1)} dB; ` +
    `heard: A4 ${together.level(440).toFixed(1)} dB, E5 ${together.level(e5).toFixed(1)} dB`);
  assert.ok(alone.level(440) > alone.level(alone.peakHz) - 20, 'the clarinet went with Harmony');
  assert.ok(alone.level(e5) < alone.level(440) - 35, `E5 at ${alone.level(e5)} dB, A4 ${alone.level(440)} dB`);
  assert.ok(together.level(e5) > together.level(440) - 25, `E5 at ${together.level(e5)} dB with Harmony heard`);
  await item.getByRole('button', { name: 'Stop probe.mid' }).click();
  await waitState('probe.qel', 'stopped');
});

test('in a song of one track, the legend names the file\'s one track, and its checkbox mutes it', async () => {
  // Format 0: the piano and the drums share the file's one track, which
  // the legend names once, as the file does.
  const path = join(suite.dir, 'single.qel');
  writeFileSync(path, qelSong([track('Single', [
    { t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 3), ...note(9, 49, 0, 3, 120),
    ...Array.from({ length: 12 }, (_, k) => note(9, 42, k * 0.25, k * 0.25 + 0.1, 110)).flat(),
  ])], 0));
  await convertFiles(suite.page, [path]);
  await waitSuspended();
  const item = row('single.qel');
  const names = await item.locator('.legend input[type=checkbox][data-track]').evaluateAll((boxes) =>
    boxes.map((b) => b.labels[0].textContent.trim()));
  assert.deepEqual(names, ['Single']);
  await item.getByRole('button', { name: 'Play single.mid' }).click();
  const both = measure(await hearAt('single.qel', 1.0));
  assert.ok(both.peakDbfs > -40, `heard at ${both.peakDbfs} dBFS`);
  await item.getByRole('checkbox', { name: 'Single' }).uncheck();
  // What is left is the reverb's tail of the notes before, some 40 dB
  // under the song.
  const muted = measure(await hearAt('single.qel', 2.0));
  assert.ok(muted.peakDbfs < -70, `muted at ${muted.peakDbfs} dBFS`);
  await item.getByRole('checkbox', { name: 'Single' }).check();
  await item.getByRole('button', { name: 'Stop single.mid' }).click();
  await waitState('single.qel', 'stopped');
});

test('one song plays at a time, Escape stops it, and K plays and pauses the current one', async () => {
  await convertProbe('second.qel');
  await row('probe.qel').getByRole('button', { name: 'Play probe.mid' }).click();
  await waitState('probe.qel', 'playing');
  await row('second.qel').getByRole('button', { name: 'Play second.mid' }).click();
  await waitState('second.qel', 'playing');
  assert.equal(await slot('probe.qel').getAttribute('data-state'), 'stopped');
  await hearAt('second.qel', 0.5);
  await suite.page.keyboard.press('Escape');
  await waitState('second.qel', 'stopped');
  await waitSuspended();
  const after = await suite.page.evaluate(() => window.__hear());
  assert.ok(tailDbfs(after, 1024) < -80, `after Escape: ${tailDbfs(after, 1024)} dBFS`);
  // Still the one context that the first Play made, and the bank once.
  assert.equal(after.contexts, 1);
  assert.equal(bankFetches().length, 1);
  // The page's play key reaches the song last played, wherever the focus.
  await suite.page.locator('#batch-label').click();
  await suite.page.keyboard.press('k');
  await waitState('second.qel', 'playing');
  await suite.page.keyboard.press('k');
  await waitState('second.qel', 'paused');
  assert.equal(await slot('probe.qel').getAttribute('data-state'), 'stopped');
  await suite.page.keyboard.press('Escape');
  await waitState('second.qel', 'stopped');
});

test('where the synthesizer cannot run, the row says so and the simple synthesizer plays', async () => {
  // A page served over plain http from a name that is not this machine
  // is an insecure context, which has no audio worklet.
  const insecure = await openPage({ initScript: AUDIO_TAP, host: 'qel2mid.test' });
  try {
    const { page } = insecure;
    const path = join(suite.dir, 'insecure.qel');
    writeFileSync(path, probeSong());
    await convertFiles(page, [path]);
    const item = page.locator('#results > li[data-file="insecure.qel"]');
    await item.getByRole('button', { name: 'Play insecure.mid' }).click();
    await page.waitForFunction(() => document.querySelector('.player').dataset.state === 'playing');
    assert.equal(await item.locator('.player').getAttribute('data-engine'), 'simple');
    const said = await item.locator('[data-note="simple-synth"]').textContent();
    assert.match(said, /not in a secure context/);
    assert.match(said, /simple synthesizer plays instead/);
    await page.waitForFunction(() => Number(document.querySelector('.player').dataset.position) >= 0.8);
    const piano = measure(await page.evaluate(() => window.__hear()));
    assert.ok(Math.abs(piano.peakHz - 440) < 6, `peak at ${piano.peakHz} Hz`);
    await item.getByRole('button', { name: 'Stop insecure.mid' }).click();
    await page.waitForFunction(() => window.__hear().state === 'suspended', null, { timeout: 60000 });
    // The bank is for the synthesizer alone.
    assert.deepEqual(insecure.served.filter((url) => url.includes('/sounds/')), []);
    assert.deepEqual(insecure.foreignRequests(), []);
    assert.deepEqual(insecure.problems, []);
  } finally {
    await insecure.close();
  }
});

test('once played, the bank is kept: offline, the page still plays with the synthesizer', async () => {
  const fresh = await openPage({ initScript: AUDIO_TAP });
  try {
    const { page } = fresh;
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    const path = join(suite.dir, 'kept.qel');
    writeFileSync(path, probeSong());
    await convertFiles(page, [path]);
    const play = () => page.locator('#results > li[data-file="kept.qel"]')
      .getByRole('button', { name: 'Play kept.mid' }).click();
    await play();
    await page.waitForFunction(() => document.querySelector('.player').dataset.state === 'playing',
      null, { timeout: 30000 });
    await page.keyboard.press('Escape');
    assert.ok(await page.evaluate(async () => Boolean(await caches.match(new URL('sounds/TimGM6mb.sf2', document.baseURI).href))),
      'the bank is not in the cache');

    // No network, and a new page: everything comes from the service
    // worker's cache, the bank included.
    await page.context().setOffline(true);
    const servedBefore = fresh.served.length;
    await page.reload();
    await convertFiles(page, [path]);
    await play();
    await page.waitForFunction(() => document.querySelector('.player').dataset.state === 'playing',
      null, { timeout: 30000 });
    assert.equal(await page.locator('.player').getAttribute('data-engine'), 'synthesizer');
    await page.waitForFunction(() => Number(document.querySelector('.player').dataset.position) >= 1.0);
    const piano = measure(await page.evaluate(() => window.__hear()));
    assert.ok(Math.abs(piano.peakHz - 440) < 6, `offline, the peak is at ${piano.peakHz} Hz`);
    assert.deepEqual(fresh.served.slice(servedBefore), [], 'offline, requests reached the server');
    await page.keyboard.press('Escape');
    assert.deepEqual(fresh.foreignRequests(), []);
    assert.deepEqual(fresh.problems, []);
  } finally {
    await fresh.close();
  }
});

test('a bank that cannot be loaded is said in words, never with the script\'s own error text', async () => {
  // No service worker and no network for the bank: the first Play's
  // fetch of it fails as it does offline before any song was played.
  const cut = await openPage({ initScript: AUDIO_TAP, contextOptions: { serviceWorkers: 'block' } });
  try {
    const { page, context } = cut;
    await context.route('**/sounds/TimGM6mb.sf2', (route) => route.abort());
    const path = join(suite.dir, 'no-bank.qel');
    writeFileSync(path, probeSong());
    await convertFiles(page, [path]);
    const item = page.locator('#results > li[data-file="no-bank.qel"]');
    await item.getByRole('button', { name: 'Play no-bank.mid' }).click();
    await page.waitForFunction(() => document.querySelector('.player').dataset.state === 'playing',
      null, { timeout: 60000 });
    assert.equal(await item.locator('.player').getAttribute('data-engine'), 'simple');
    const said = await item.locator('[data-note="simple-synth"]').textContent();
    assert.match(said, /the sound bank could not be loaded: the first song played needs the network/);
    assert.doesNotMatch(await item.textContent(), /TypeError|Failed to fetch|Error:|undefined/);
    // The script's own words are kept out of sight, for whoever looks.
    assert.match(await item.locator('.player').getAttribute('data-detail'), /Failed to fetch/);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.player').dataset.state === 'stopped');
    assert.deepEqual(cut.foreignRequests(), []);
    assert.deepEqual(cut.problems.filter((p) => !/Failed to load resource/.test(p)), []);
  } finally {
    await cut.close();
  }
});
