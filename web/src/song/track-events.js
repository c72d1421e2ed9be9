// A track's events walked one by one, only as far as their bounds: where
// each ends, so that a track cut short is read up to its last whole event,
// and the text of its first track-name event, which the synthesizer's
// parser leaves out for the first track.

// The number of data bytes of each channel message, by its high nibble.
const DATA_BYTES = { 0x8: 2, 0x9: 2, 0xa: 2, 0xb: 2, 0xc: 1, 0xd: 1, 0xe: 2 };

// A variable-length number at at, or null where the bytes end first.
function readVarLength(bytes, at) {
  let value = 0;
  for (let k = 0; k < 4; k += 1) {
    if (at + k >= bytes.length) return null;
    const byte = bytes[at + k];
    value = value * 128 + (byte & 0x7f);
    if ((byte & 0x80) === 0) return { value, next: at + k + 1 };
  }
  return { value, next: at + 4 };
}

// The event that starts at at: { status, meta (its type, for FF),
// data: [start, end), next }, or null where it does not end within the
// bytes or cannot be read (a data byte with no status before it).
function eventAt(bytes, at, running) {
  const delta = readVarLength(bytes, at);
  if (!delta || delta.next >= bytes.length) return null;
  let p = delta.next;
  let status = bytes[p];
  if (status < 0x80) {
    if (running === null) return null;
    status = running;
  } else {
    p += 1;
  }
  let meta = null;
  let length;
  if (status === 0xff) {
    if (p >= bytes.length) return null;
    meta = bytes[p];
    const size = readVarLength(bytes, p + 1);
    if (!size) return null;
    p = size.next;
    length = size.value;
  } else if (status === 0xf0 || status === 0xf7) {
    const size = readVarLength(bytes, p);
    if (!size) return null;
    p = size.next;
    length = size.value;
  } else {
    length = DATA_BYTES[status >> 4] ?? 0;
  }
  if (p + length > bytes.length) return null;
  return { status, meta, data: [p, p + length], next: p + length };
}

// Walks the track's events; visit(event) may return true to stop early.
// Returns the bytes that whole, readable events fill.
export function walkTrack(bytes, visit = () => false) {
  let at = 0;
  let running = null;
  while (at < bytes.length) {
    const event = eventAt(bytes, at, running);
    if (event === null) break;
    if (event.status < 0xf0) running = event.status;
    at = event.next;
    if (visit(event)) break;
  }
  return at;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin = new TextDecoder('windows-1252');

// Text of another encoding than UTF-8 is shown as Windows' Latin
// encoding reads it, the one most old MIDI files were written in.
export function eventText(bytes) {
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    text = latin.decode(bytes);
  }
  return text.replace(/^[\s\0]+|[\s\0]+$/g, '');
}

// The text of the track's first track-name event, or '' when it has none.
export function trackName(bytes) {
  let name = '';
  walkTrack(bytes, (event) => {
    if (event.meta !== 0x03) return false;
    name = eventText(bytes.subarray(event.data[0], event.data[1]));
    return true;
  });
  return name;
}
