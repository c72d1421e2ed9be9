// Inputs made by the tests themselves: the copy's edge cases, random bytes
// rich in the tags' letters, and a file of several MiB with tags across
// the native copy's 256 KiB block ends.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// A small seeded generator, so that a failure can be run again.
export function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const b = (text) => Buffer.from(text, 'latin1');

// The copy's edge cases, from the list that the C++ tests and the fuzzer's
// seeds read too: each with its source, the conversion it must give and
// whether the tool warns. Its format is described at the top of the list.
export function copyCases() {
  const list = readFileSync(new URL('../../tests/copy_cases.txt', import.meta.url), 'latin1');
  const escapes = { n: '\n', r: '\r', '\\': '\\', '"': '"' };
  const unquote = (text) =>
    b(text.replace(/\\(x[0-9a-fA-F]{2}|.)/g, (_, e) => (e[0] === 'x' ? String.fromCharCode(parseInt(e.slice(1), 16)) : escapes[e])));
  const line = /^(.+?): "((?:[^"\\]|\\.)*)" -> "((?:[^"\\]|\\.)*)"( warns)?$/;
  return list
    .split('\n')
    .filter((text) => text !== '' && !text.startsWith('#'))
    .map((text) => {
      const match = line.exec(text);
      if (!match) throw new Error(`copy_cases.txt: cannot read the line: ${text}`);
      return { name: match[1], source: unquote(match[2]), converted: unquote(match[3]), warned: match[4] !== undefined };
    });
}

// The edge cases as files, and two names that the page must still name
// its downloads after.
export const edgeCases = [
  ...copyCases().map((c) => [`${c.name.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-|-$/g, '').toLowerCase()}.qel`, c.source]),
  ['no-extension', b('ABhdABrk')],
  ['Upper Case.QEL', b('ABhdABrkABr')],
];

export function tagRich(rng, length) {
  const letters = b('ABrkABhd\0\xff\n');
  const out = Buffer.alloc(length);
  for (let k = 0; k < length; k += 1) out[k] = letters[Math.floor(rng() * letters.length)];
  if (length >= 4 && rng() < 0.7) out.write('ABhd', 0, 'latin1');
  return out;
}

// Tags that start one, two and three bytes before each 256 KiB block end
// of the native copy, and random bytes between them.
export function acrossBlocks(rng, mib) {
  const out = Buffer.alloc(mib << 20);
  for (let k = 0; k < out.length; k += 1) out[k] = Math.floor(rng() * 256);
  out.write('ABhd', 0, 'latin1');
  const block = 256 * 1024;
  for (let end = block, n = 0; end < out.length - 8; end += block, n += 1) {
    out.write(n % 4 === 3 ? 'ABr' : 'ABrk', end - 1 - (n % 3), 'latin1');
  }
  return out;
}

export function writeInputs(dir, list) {
  return list.map(([name, bytes]) => {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    return path;
  });
}

// Small MIDI and Qel files built chunk by chunk, for the cases that MIDI
// readers take and the page must take as they do.
export function chunk(tag, data) {
  const head = Buffer.alloc(8);
  head.write(tag, 0, 'latin1');
  head.writeUInt32BE(data.length, 4);
  return Buffer.concat([head, Buffer.from(data)]);
}

export function header(tracks, { format = 1, division = 480, tag = 'ABhd' } = {}) {
  const data = Buffer.alloc(6);
  data.writeUInt16BE(format, 0);
  data.writeUInt16BE(tracks, 2);
  data.writeUInt16BE(division, 4);
  return chunk(tag, data);
}

export function vlq(n) {
  const out = [n & 0x7f];
  for (let v = n >>> 7; v > 0; v >>>= 7) out.unshift((v & 0x7f) | 0x80);
  return out;
}

// Events of a track playing count notes one after another, each a tick
// long at the given spacing, and the end of the track.
export function notesTrack(count, { spacing = 120, first = 60 } = {}) {
  const bytes = [];
  for (let k = 0; k < count; k += 1) {
    const key = first + (k % 24);
    bytes.push(...vlq(k === 0 ? 0 : spacing - 60), 0x90, key, 100, ...vlq(60), 0x80, key, 0);
  }
  bytes.push(0, 0xff, 0x2f, 0);
  return Buffer.from(bytes);
}

export const track = (events, tag = 'ABrk') => chunk(tag, events);
