// Writes the drop helper's Windows icon, drawn when the program is built
// from the page's own drawing (web/icons.mjs), so that no image file is
// kept in the sources and both show the same note:
//
//   node windows-icon.mjs <output.ico>
//
// Each size is a PNG image inside the .ico, which Windows Vista and later
// read for every size.
import { writeFileSync } from 'node:fs';
import { drawIcon } from '../web/icons.mjs';

const [output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node windows-icon.mjs <output.ico>');
  process.exit(2);
}
const images = [16, 24, 32, 48, 64, 256].map((size) => ({ size, png: drawIcon({ size, maskable: false }) }));
const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0);
header.writeUInt16LE(1, 2);
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach(({ size, png }, i) => {
  const at = 6 + 16 * i;
  // A width or height of 256 is written as 0.
  header.writeUInt8(size % 256, at);
  header.writeUInt8(size % 256, at + 1);
  header.writeUInt8(0, at + 2);
  header.writeUInt8(0, at + 3);
  header.writeUInt16LE(1, at + 4);
  header.writeUInt16LE(32, at + 6);
  header.writeUInt32LE(png.length, at + 8);
  header.writeUInt32LE(offset, at + 12);
  offset += png.length;
});
writeFileSync(output, Buffer.concat([header, ...images.map(({ png }) => png)]));
