// The player as the user hears it, through a tap on the page's audio
// output: the probe song's piano, drums and clarinet sound as General
// MIDI has them, Stop silences it, the position slider, the time display,
// the mute checkboxes, Pause, one song at a time and Escape; and the
// synthesizer's files come from the page's own server, the sound bank
// only once a song is played.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { browserSuite, convertFiles } from './harness.mjs';
import { AUDIO_TAP, PROBE, measure, probeSong, tailDbfs } from './probe.mjs';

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

async function waitSuspended() {
  await suite.page.waitForFunction(() => window.__hear()?.state === 'suspended', null, { timeout: 10000 });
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
});
