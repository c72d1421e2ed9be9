// A song's time: its header's division, read as ticks per beat or as SMPTE
// frames, and its tempo map, which turn ticks into seconds as MIDI
// software reckons them.
import { t } from '../i18n/catalogue.js';

const DEFAULT_TEMPO = 500000;

// The header's division: { ticksPerBeat } for metrical time, or, where its
// top bit is set, { framesPerSecond, ticksPerFrame, ticksPerSecond } for
// SMPTE time (29 frames a second being 29.97, drop-frame). A division of
// no ticks gives no time, and is { reason } instead.
export function timingOf(division) {
  if (division & 0x8000) {
    const frames = 256 - (division >> 8);
    const ticksPerFrame = division & 0xff;
    if (ticksPerFrame === 0) return { reason: t('reason.no-frame-ticks') };
    const framesPerSecond = frames === 29 ? 30000 / 1001 : frames;
    return { frames, framesPerSecond, ticksPerFrame, ticksPerSecond: framesPerSecond * ticksPerFrame };
  }
  if (division === 0) return { reason: t('reason.no-beat-ticks') };
  return { ticksPerBeat: division };
}

// The tempo map from the tempo events of every track, given in file order
// as ticks[] and microseconds per beat us[]: sorted by time, and of
// changes at one tick, the later in file order wins, as in a merged track.
// Returns { ticks, us, starts (each change's time in seconds) }, which
// begins at tick 0 (120 BPM until a first change).
export function tempoMap(timing, ticks, us) {
  const order = Array.from(ticks, (_, k) => k).sort((a, b) => ticks[a] - ticks[b] || a - b);
  const map = { ticks: [0], us: [DEFAULT_TEMPO], starts: [0] };
  for (const k of order) {
    const last = map.ticks.length - 1;
    if (ticks[k] === map.ticks[last]) {
      map.us[last] = us[k];
      continue;
    }
    map.starts.push(map.starts[last] + ((ticks[k] - map.ticks[last]) * map.us[last]) / (1e6 * timing.ticksPerBeat));
    map.ticks.push(ticks[k]);
    map.us.push(us[k]);
  }
  return map;
}

// A function from ticks to seconds. SMPTE time has no tempo. Times asked
// in order are found from the last one's change, else by a binary search.
export function clockOf(timing, map) {
  if (timing.ticksPerSecond) return (t) => t / timing.ticksPerSecond;
  const { ticks, us, starts } = map;
  const perTick = 1e6 * timing.ticksPerBeat;
  let k = 0;
  return (t) => {
    if (t < ticks[k] || (k + 1 < ticks.length && t >= ticks[k + 1])) {
      let lo = 0;
      let hi = ticks.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (ticks[mid] <= t) lo = mid;
        else hi = mid - 1;
      }
      k = lo;
    }
    return starts[k] + ((t - ticks[k]) * us[k]) / perTick;
  };
}

// The map as the inspector lists it: each change's time and tempo in
// beats per minute; none for SMPTE time, where tempo events change nothing.
export function tempoList(timing, map) {
  if (timing.ticksPerSecond) return [];
  return map.us.map((value, k) => ({ seconds: map.starts[k], bpm: 6e7 / value }));
}
