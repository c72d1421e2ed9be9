// The page's player in Chromium: how long from the Play click to the
// first sound, the first time (the synthesizer's code, worklet and sound
// bank loaded then) and again; the memory the browser's processes take
// while a song plays, by kind of process; and the processor time they use while it plays and
// once it is stopped:
//
//   node bench/player_bench.mjs <site folder> [runs]
//
// for instance node bench/player_bench.mjs build-web/site. The song is
// made here: eight instruments and drums in sixteenth notes for 30
// seconds. Nothing here is part of the test run.
import { readFileSync, readdirSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 5);
const { openPage, convertFiles } = await import('../web/tests/harness.mjs');
const { AUDIO_TAP, note, qelSong, track } = await import('../web/tests/probe.mjs');

const SECONDS = 30;
function busySong() {
  const tracks = [track('Tempo', [{ t: 0, bytes: [0xff, 0x51, 3, 0x07, 0xa1, 0x20] }])];
  const programs = [0, 24, 33, 48, 56, 65, 73, 81];
  programs.forEach((program, channel) => {
    const events = [{ t: 0, bytes: [0xc0 | channel, program] }];
    for (let t = 0, k = 0; t < SECONDS; t += 0.125, k += 1) {
      const key = 48 + channel * 3 + ((k * 5) % 12);
      events.push(...note(channel, key, t, t + 0.12, 70 + (k % 40)));
    }
    tracks.push(track(`Part ${channel + 1}`, events));
  });
  const drums = [];
  for (let t = 0; t < SECONDS; t += 0.125) drums.push(...note(9, t % 0.5 === 0 ? 36 : 42, t, t + 0.1, 100));
  tracks.push(track('Drums', drums));
  return qelSong(tracks);
}

// Resident memory in KiB, by kind of process, and clock ticks of
// processor time of the processes this script started: the browser and
// all of its own.
function processes() {
  const root = process.pid;
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // A process that ended meanwhile.
    }
  }
  const all = [];
  const walk = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) walk(child);
  };
  for (const child of children.get(root) || []) walk(child);
  const rssKiB = { renderers: 0, audio: 0, other: 0 };
  let ticks = 0;
  for (const pid of all) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = command.includes('--type=renderer')
        ? 'renderers'
        : command.includes('AudioService') ? 'audio' : 'other';
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      rssKiB[kind] += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0);
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // As above.
    }
  }
  return { rssKiB, ticks };
}
const TICKS_PER_SECOND = 100;

// Milliseconds from the click to the first sample above −60 dBFS at the
// output, timed in the page.
async function clickToSound(page, file) {
  await page.evaluate(() => {
    window.__firstSound = null;
    const button = document.querySelector('.player button.play');
    button.addEventListener('click', () => {
      const clicked = performance.now();
      const listen = () => {
        const heard = window.__hear();
        if (heard && heard.samples.slice(-2048).some((s) => Math.abs(s) > 1e-3)) {
          window.__firstSound = performance.now() - clicked;
          return;
        }
        setTimeout(listen, 2);
      };
      listen();
    }, { once: true, capture: true });
  });
  await page.locator(`#results > li[data-file="${file}"]`).getByRole('button', { name: /^Play / }).click();
  await page.waitForFunction(() => window.__firstSound !== null, null, { timeout: 30000 });
  return page.evaluate(() => window.__firstSound);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = mkdtempSync('/dev/shm/qel2mid-player-bench-');
const source = join(work, 'busy.qel');
writeFileSync(source, busySong());

const first = [];
const again = [];
const memory = [];
const playingCpu = [];
const stoppedCpu = [];
try {
  for (let k = 0; k < runs; k += 1) {
    const browser = await openPage({ initScript: AUDIO_TAP });
    try {
      const { page } = browser;
      await convertFiles(page, [source]);
      const idle = processes();
      first.push(await clickToSound(page, 'busy.qel'));
      await page.waitForTimeout(2000);
      const playing = processes();
      memory.push(Object.fromEntries(Object.keys(idle.rssKiB).map((kind) =>
        [kind, (playing.rssKiB[kind] - idle.rssKiB[kind]) / 1024])));
      await page.waitForTimeout(5000);
      const later = processes();
      playingCpu.push((100 * (later.ticks - playing.ticks)) / (5 * TICKS_PER_SECOND));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__hear().state === 'suspended', null, { timeout: 10000 });
      const stopped = processes();
      await page.waitForTimeout(5000);
      stoppedCpu.push((100 * (processes().ticks - stopped.ticks)) / (5 * TICKS_PER_SECOND));
      again.push(await clickToSound(page, 'busy.qel'));
      await page.keyboard.press('Escape');
    } finally {
      await browser.close();
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

const show = (xs, unit, digits = 0) =>
  `median ${median(xs).toFixed(digits)} ${unit} (${xs.map((x) => x.toFixed(digits)).join(', ')})`;
console.log(`first sound after the first Play: ${show(first, 'ms')}`);
console.log(`first sound after a later Play:   ${show(again, 'ms')}`);
// The renderers hold the page with the synthesizer and the service
// worker, which keeps the bank; Chromium's audio service starts with any
// sound the page makes, the simple synthesizer's too.
for (const kind of ['renderers', 'audio', 'other']) {
  console.log(`memory added while playing, ${kind.padEnd(9)}: ${show(memory.map((m) => m[kind]), 'MiB')}`);
}
console.log(`processor while playing:          ${show(playingCpu, '% of one core')}`);
console.log(`processor once stopped:           ${show(stoppedCpu, '% of one core', 1)}`);
