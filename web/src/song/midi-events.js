// A track chunk's events, walked byte by byte by the rules that MIDI
// software agrees on, so that every view of a song reads the same events:
// a track is read to its last whole event, and reading stops at the first
// byte that cannot be read, keeping what came before. Nothing here
// allocates per event: a song of millions of notes is walked twice.
import { t } from '../i18n/catalogue.js';

// The number of data bytes of each channel message, by its high nibble.
const CHANNEL_DATA = [0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0];
// System common and real-time messages take their MIDI 1.0 lengths
// (F1 and F3 one data byte, F2 two, the others none); F0 and F7 are
// system exclusive and FF a meta event, which carry lengths of their own.
const SYSTEM_DATA = { 0xf1: 1, 0xf2: 2, 0xf3: 1 };

export const META = 0xff;
export const END_OF_TRACK = 0x2f;
// The kinds that more than one of the song's walks looks for.
export const NOTE_ON = 0x90;
export const MIDI_PORT = 0x21;
export const TEMPO = 0x51;

// Why a track's reading stopped short of its chunk's end, in words.
export const STOPS = {
  longNumber: t('stop.long-number'),
  noRunning: t('stop.no-running'),
  pastEnd: t('stop.past-end'),
};

// A variable-length number read into cursor.value, its end into
// cursor.next; false where it has more than the four bytes that the format
// allows (cursor.stop says so) or runs past the bytes.
function number(bytes, at, cursor) {
  let value = 0;
  for (let k = 0; k < 4; k += 1) {
    if (at + k >= bytes.length) {
      cursor.stop = STOPS.pastEnd;
      return false;
    }
    const byte = bytes[at + k];
    value = value * 128 + (byte & 0x7f);
    if (byte < 0x80) {
      cursor.value = value;
      cursor.next = at + k + 1;
      return true;
    }
  }
  cursor.stop = STOPS.longNumber;
  return false;
}

// The status and data bounds of the event after its delta time, at at,
// into event; false where it cannot be read (cursor.stop says why).
function body(bytes, at, running, event, cursor) {
  if (at >= bytes.length) {
    cursor.stop = STOPS.pastEnd;
    return false;
  }
  let status = bytes[at];
  let p = at + 1;
  if (status < 0x80) {
    if (running < 0) {
      cursor.stop = STOPS.noRunning;
      return false;
    }
    status = running;
    p = at;
  }
  let length;
  event.meta = -1;
  if (status === META) {
    if (p >= bytes.length) {
      cursor.stop = STOPS.pastEnd;
      return false;
    }
    event.meta = bytes[p];
    if (!number(bytes, p + 1, cursor)) return false;
    p = cursor.next;
    length = cursor.value;
  } else if (status === 0xf0 || status === 0xf7) {
    if (!number(bytes, p, cursor)) return false;
    p = cursor.next;
    length = cursor.value;
  } else if (status >= 0xf0) {
    length = SYSTEM_DATA[status] ?? 0;
  } else {
    length = CHANNEL_DATA[status >> 4];
  }
  // An event never claims more bytes than its track holds.
  if (length > bytes.length - p) {
    cursor.stop = STOPS.pastEnd;
    return false;
  }
  event.status = status;
  event.start = p;
  event.end = p + length;
  return true;
}

// Walks the track's events in order, calling visit(event) with one reused
// object: { tick, status, meta (a meta event's type, else -1), start, end
// (its data's bounds in bytes) }. Running status is set by channel
// messages alone and kept across every other event; nothing after the end
// of track is read. Returns { end: the bytes that whole events fill,
// tick: the last event's, events: how many, endOfTrack, stop: why reading
// stopped early, or null }.
export function walkEvents(bytes, visit) {
  const event = { tick: 0, status: 0, meta: -1, start: 0, end: 0 };
  const cursor = { value: 0, next: 0, stop: null };
  let at = 0;
  let tick = 0;
  let running = -1;
  let events = 0;
  while (at < bytes.length) {
    if (!number(bytes, at, cursor)) break;
    const delta = cursor.value;
    if (!body(bytes, cursor.next, running, event, cursor)) break;
    tick += delta;
    event.tick = tick;
    if (event.status < 0xf0) running = event.status;
    at = event.end;
    events += 1;
    visit(event);
    if (event.status === META && event.meta === END_OF_TRACK) {
      return { end: at, tick, events, endOfTrack: true, stop: null };
    }
  }
  // A delta time with no event after it adds nothing to the track's time.
  return { end: at, tick, events, endOfTrack: false, stop: at < bytes.length ? cursor.stop : null };
}
