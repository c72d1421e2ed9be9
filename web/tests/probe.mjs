// What the player's tests hear: a probe song made here, written as a Qel
// file, a tap on the page's audio output installed before any page script
// runs, and the measures taken of what the tap caught.

const DIVISION = 480;
// 120 beats a minute: one second is two beats.
const TICKS_PER_SECOND = DIVISION * 2;

function vlq(n) {
  const out = [n & 0x7f];
  for (let v = n >>> 7; v > 0; v >>>= 7) out.unshift((v & 0x7f) | 0x80);
  return out;
}

function text(type, value) {
  const bytes = [...Buffer.from(value, 'latin1')];
  return [0xff, type, ...vlq(bytes.length), ...bytes];
}

// A track chunk from events at times in seconds, tagged as Qel tags it.
export function track(name, events) {
  const sorted = [{ t: 0, bytes: text(0x03, name) }, ...events]
    .map((e, k) => ({ ...e, k }))
    .sort((a, b) => a.t - b.t || a.k - b.k);
  const data = [];
  let last = 0;
  for (const { t, bytes } of sorted) {
    const tick = Math.round(t * TICKS_PER_SECOND);
    data.push(...vlq(tick - last), ...bytes);
    last = tick;
  }
  data.push(0, 0xff, 0x2f, 0);
  const head = Buffer.from('ABrk\0\0\0\0', 'latin1');
  head.writeUInt32BE(data.length, 4);
  return Buffer.concat([head, Buffer.from(data)]);
}

export const note = (channel, key, from, to, velocity = 100) => [
  { t: from, bytes: [0x90 | channel, key, velocity] },
  { t: to, bytes: [0x80 | channel, key, 0] },
];

// A Qel file from track chunks made by track(), of format 1 unless told.
export function qelSong(tracks, format = 1) {
  const header = Buffer.from([...Buffer.from('ABhd', 'latin1'), 0, 0, 0, 6, 0, format, tracks.length >> 8,
    tracks.length & 0xff, DIVISION >> 8, DIVISION & 0xff]);
  return Buffer.concat([header, ...tracks]);
}

// The probe song, its sections each alone in its time:
//   0.0-1.5 s  Piano (channel 1, program 0): A4, 440 Hz
//   2.0-3.5 s  Drums (channel 10): a crash exactly at 2.0 s, alone until
//              hi-hats and a snare join at 2.5 s
//   4.0-5.5 s  Clarinet (channel 2, program 71): A4
//   6.0-7.5 s  Clarinet's A4 again with Harmony's E5 (659 Hz), a track of
//              its own on the same channel
export function probeSong() {
  const hats = [];
  for (let t = 2.5; t < 3.5; t += 0.125) hats.push(...note(9, 42, t, t + 0.1, 110));
  hats.push(...note(9, 38, 2.75, 2.85, 120), ...note(9, 38, 3.25, 3.35, 120));
  return qelSong([
    track('Tempo', [{ t: 0, bytes: [0xff, 0x51, 3, 0x07, 0xa1, 0x20] }]),
    track('Piano', [{ t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 1.5)]),
    track('Drums', [...note(9, 49, 2, 3.4, 120), ...hats]),
    track('Clarinet', [{ t: 0, bytes: [0xc1, 71] }, ...note(1, 69, 4, 5.5), ...note(1, 69, 6, 7.5)]),
    track('Harmony', note(1, 76, 6, 7.5)),
  ]);
}

// Installed before the page's scripts: whatever a node sends to its
// context's destination also feeds an AnalyserNode of the test's, so that
// the test hears what the user would without any hook in the player.
export const AUDIO_TAP = `(() => {
  const connect = AudioNode.prototype.connect;
  const taps = [];
  window.__taps = taps;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      let tap = taps.find((t) => t.context === this.context);
      if (!tap) {
        tap = { context: this.context, analyser: new AnalyserNode(this.context, { fftSize: 16384 }) };
        taps.push(tap);
      }
      connect.call(this, tap.analyser);
    }
    return result;
  };
  // The latest samples that reached the output, and the context's state.
  window.__hear = () => {
    const tap = taps[taps.length - 1];
    if (!tap) return null;
    const samples = new Float32Array(tap.analyser.fftSize);
    tap.analyser.getFloatTimeDomainData(samples);
    return { rate: tap.context.sampleRate, state: tap.context.state, contexts: taps.length,
      samples: Array.from(samples) };
  };
})();`;

// An in-place radix-2 FFT of a Hann-windowed block; the power of each bin.
export function powerSpectrum(samples) {
  const n = samples.length;
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  for (let k = 0; k < n; k += 1) re[k] = samples[k] * (0.5 - 0.5 * Math.cos((2 * Math.PI * k) / (n - 1)));
  for (let i = 1, j = 0; i < n; i += 1) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; k += 1) {
        const wr = Math.cos(step * k);
        const wi = Math.sin(step * k);
        const a = start + k;
        const b = a + size / 2;
        const tr = re[b] * wr - im[b] * wi;
        const ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
  const power = new Float64Array(n / 2);
  for (let k = 0; k < n / 2; k += 1) power[k] = re[k] * re[k] + im[k] * im[k];
  return power;
}

const dB = (power) => 10 * Math.log10(power + 1e-30);

// What the tests measure of one block of output.
export function measure({ rate, samples }) {
  const power = powerSpectrum(samples);
  const hz = rate / samples.length;
  const bin = (f) => Math.round(f / hz);
  // The strongest frequency between two, found between bins where a
  // parabola through the peak's log power and its neighbours' tops out.
  const peakBetween = (low, high) => {
    let peak = bin(low);
    for (let k = bin(low); k < Math.min(power.length - 1, bin(high)); k += 1) if (power[k] > power[peak]) peak = k;
    const [a, b, c] = [peak - 1, peak, peak + 1].map((k) => Math.log(power[k] + 1e-30));
    const shift = a - 2 * b + c === 0 ? 0 : (0.5 * (a - c)) / (a - 2 * b + c);
    return (peak + shift) * hz;
  };
  // The strongest bin within 2 % of a frequency.
  const level = (f) => {
    let best = 0;
    for (let k = bin(f * 0.98); k <= bin(f * 1.02); k += 1) best = Math.max(best, power[k] || 0);
    return dB(best);
  };
  let logSum = 0;
  let sum = 0;
  let count = 0;
  for (let k = bin(2000); k <= bin(16000); k += 1) {
    logSum += Math.log(power[k] + 1e-30);
    sum += power[k];
    count += 1;
  }
  let loudest = 0;
  for (const s of samples) loudest = Math.max(loudest, Math.abs(s));
  return {
    peakHz: peakBetween(50, 20000),
    peakBetween,
    level,
    // The harmonics of a fundamental, in dB under the strongest of them.
    harmonics(f0, count = 8) {
      const levels = Array.from({ length: count }, (_, k) => level(f0 * (k + 1)));
      const top = Math.max(...levels);
      return levels.map((l) => l - top);
    },
    flatness: Math.exp(logSum / count) / (sum / count),
    peakDbfs: 20 * Math.log10(loudest + 1e-12),
  };
}

// The loudest sample of the last count samples, in dBFS.
export function tailDbfs({ samples }, count) {
  let loudest = 0;
  for (const s of samples.slice(-count)) loudest = Math.max(loudest, Math.abs(s));
  return 20 * Math.log10(loudest + 1e-12);
}
