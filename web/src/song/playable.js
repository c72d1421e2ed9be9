// Whether a converted file is a MIDI file that MIDI readers play, judged
// as they judge it: a header chunk, then as many track chunks as the
// header promises, or as many as it holds before it ends. Chunks of other kinds between them are skipped, as the
// standard asks; whatever follows the last promised track is ignored; an
// empty track is an empty track. The tracks found are handed on alone,
// so that the song reader never meets the bytes that readers skip.
import { t } from '../i18n/catalogue.js';

const tagOf = (bytes) => String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
const u32 = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
const u16 = (bytes, at) => (bytes[at] << 8) | bytes[at + 1];


// Where the chunks end short of what the header promised: what is there
// is played, and the reason says what is missing.
function cutShort(header, tracks, words) {
  if (tracks.length === 0) return { playable: false, reason: words };
  return { playable: true, header, tracks, trailing: 0, cutShort: words };
}

// size is the file's size and read(at, n) gives n of its bytes from at,
// so that a file too large to hold whole is judged from a few slices.
// Returns { playable: false, reason } or { playable: true, header,
// tracks: [[start, end] of each track's events], chunks: [where each
// chunk's tag starts], trailing: bytes ignored, cutShort: why the song
// is cut short, if it is }. A file that ends inside its last track, or
// before every promised track, is played as far as it goes, as MIDI
// players play it.
export function judgeMidi(size, read) {
  const head = read(0, Math.min(size, 14));
  if (size < 8 || tagOf(head) !== 'MThd') {
    return { playable: false, reason: t('reason.no-header') };
  }
  const headerLength = u32(head, 4);
  if (headerLength < 6 || headerLength > size - 8) {
    return { playable: false, reason: t('reason.header-short') };
  }
  const header = { format: u16(head, 8), promised: u16(head, 10), division: u16(head, 12) };
  if (header.promised === 0) return { playable: false, reason: t('reason.no-track') };
  const tracks = [];
  const chunks = [];
  let at = 8 + headerLength;
  while (tracks.length < header.promised) {
    const found = t('count.track', { n: tracks.length });
    if (at + 8 > size) {
      const promised = t('count.track', { n: header.promised });
      return { ...cutShort(header, tracks, t('reason.fewer-tracks', { promised, found })), chunks };
    }
    const chunk = read(at, 8);
    const length = u32(chunk, 4);
    chunks.push(at);
    if (length > size - at - 8) {
      const isTrack = tagOf(chunk) === 'MTrk';
      if (isTrack) tracks.push([at + 8, size]);
      const detail = t('reason.chunk-short', {
        found, length: t('size.bytes', { n: length }), left: t('size.bytes', { n: size - at - 8 }),
      });
      const words = t('reason.cut-short', { detail });
      return { ...cutShort(header, tracks, words), chunks };
    }
    if (tagOf(chunk) === 'MTrk') tracks.push([at + 8, at + 8 + length]);
    at += 8 + length;
  }
  return { playable: true, header, tracks, chunks, trailing: size - at, cutShort: null };
}
