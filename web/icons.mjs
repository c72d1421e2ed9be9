// The app's icons, drawn when the site is built: a white eighth note on
// the page's blue, as PNG images, with no image file kept in the sources.
import { deflateSync } from 'node:zlib';

const BLUE = [0x18, 0x64, 0xab];
const WHITE = [0xff, 0xff, 0xff];

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y += 1) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const FLAG = Array.from({ length: 32 }, (_, k) => {
  const s = k / 31;
  return [0.53 + 0.17 * s, 0.22 + 0.26 * s - 0.02 * Math.sin(Math.PI * s), 0.05 * (1 - s) + 0.018];
});

// Whether the point (x, y), both from 0 to 1, is inside the note: a
// tilted oval head, a stem and a flag.
function inNote(x, y) {
  const hx = x - 0.4;
  const hy = y - 0.7;
  const a = -0.45;
  const u = hx * Math.cos(a) - hy * Math.sin(a);
  const v = hx * Math.sin(a) + hy * Math.cos(a);
  if ((u / 0.15) ** 2 + (v / 0.105) ** 2 <= 1) return true;
  if (x >= 0.49 && x <= 0.545 && y >= 0.2 && y <= 0.68) return true;
  // The flag: a stroke that leaves the stem's top and sweeps down to the
  // right, thinning as it goes.
  for (const [fx, fy, r] of FLAG) {
    if ((x - fx) ** 2 + (y - fy) ** 2 <= r * r) return true;
  }
  return false;
}

// maskable: the blue fills the whole square and the note keeps to the
// middle, the part that every mask leaves; otherwise a rounded square.
function icon(size, maskable) {
  const rgba = Buffer.alloc(size * size * 4);
  const samples = 4;
  const scale = maskable ? 0.72 : 1;
  const radius = 0.18;
  for (let py = 0; py < size; py += 1) {
    for (let px = 0; px < size; px += 1) {
      let cover = 0;
      let white = 0;
      for (let sy = 0; sy < samples; sy += 1) {
        for (let sx = 0; sx < samples; sx += 1) {
          const x = (px + (sx + 0.5) / samples) / size;
          const y = (py + (sy + 0.5) / samples) / size;
          const cx = Math.max(radius - x, 0, x - (1 - radius));
          const cy = Math.max(radius - y, 0, y - (1 - radius));
          if (!maskable && cx * cx + cy * cy > radius * radius) continue;
          cover += 1;
          if (inNote(0.5 + (x - 0.5) / scale, 0.5 + (y - 0.5) / scale)) white += 1;
        }
      }
      const at = (py * size + px) * 4;
      const w = cover === 0 ? 0 : white / cover;
      for (let c = 0; c < 3; c += 1) rgba[at + c] = Math.round(BLUE[c] * (1 - w) + WHITE[c] * w);
      rgba[at + 3] = Math.round((255 * cover) / (samples * samples));
    }
  }
  return png(size, rgba);
}

export const ICONS = [
  { fileName: 'icons/icon-192.png', size: 192, maskable: false },
  { fileName: 'icons/icon-512.png', size: 512, maskable: false },
  { fileName: 'icons/maskable-512.png', size: 512, maskable: true },
];

export function drawIcon({ size, maskable }) {
  return icon(size, maskable);
}
