// What the export tests share: a row's export downloaded through its
// button, and a WAV file read back, its format checked on the way.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export const RATE = 44100;

export function readWav(path) {
  const bytes = readFileSync(path);
  const tag = (at) => bytes.toString('latin1', at, at + 4);
  assert.equal(tag(0), 'RIFF');
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8);
  assert.equal(tag(8), 'WAVE');
  assert.equal(tag(12), 'fmt ');
  const format = {
    pcm: bytes.readUInt16LE(20), channels: bytes.readUInt16LE(22), rate: bytes.readUInt32LE(24),
    bits: bytes.readUInt16LE(34),
  };
  assert.deepEqual(format, { pcm: 1, channels: 2, rate: RATE, bits: 16 });
  assert.equal(tag(36), 'data');
  assert.equal(bytes.readUInt32LE(40), bytes.length - 44);
  const frames = (bytes.length - 44) / 4;
  const left = (from, count) => Array.from({ length: count },
    (_, k) => bytes.readInt16LE(44 + 4 * (Math.floor(from * RATE) + k)) / 0x8000);
  return { seconds: frames / RATE, left };
}

// Clicks the row's button named button, waits for the download, checks
// its name and saves it in dir as saved; returns the path.
export async function download(page, row, { button, file, dir, saved }) {
  const [started] = await Promise.all([
    page.waitForEvent('download', { timeout: 60000 }),
    row.getByRole('button', { name: button }).click(),
  ]);
  assert.equal(started.suggestedFilename(), file);
  const path = join(dir, saved);
  await started.saveAs(path);
  return path;
}
