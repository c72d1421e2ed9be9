// Small hand-made songs, one for each rule of the page's song reader, with
// what the page must show of each. The reader's own tests read them as MIDI
// files, the browser's as Qel files that the page converts; both hold them
// to the same expectations, so that the row, the inspector, the picture
// and the player agree.
import { chunk, vlq } from './inputs.mjs';

// An event: its delta time, then its bytes as given (running status and
// broken bytes included).
export const ev = (delta, ...bytes) => [...vlq(delta), ...bytes];
const meta = (type, data) => [0xff, type, ...vlq(data.length), ...data];
const END = meta(0x2f, []);
const ascii = (text) => [...Buffer.from(text, 'latin1')];
const name = (text) => meta(0x03, ascii(text));
const tempo = (us) => meta(0x51, [us >> 16, (us >> 8) & 0xff, us & 0xff]);
const bpm = (beats) => tempo(Math.round(6e7 / beats));
const on = (channel, key) => [0x90 | channel, key, 96];
const off = (channel, key) => [0x80 | channel, key, 0];
const program = (channel, value) => [0xc0 | channel, value];

// Notes one after another on a channel, each a beat long at 480 ticks a
// beat (half a second at 120 BPM), a C major scale by default.
const SCALE = [60, 62, 64, 65, 67, 69, 71, 72];
function scale(channel, keys = SCALE, { length = 480 } = {}) {
  return keys.flatMap((key) => [...ev(0, ...on(channel, key)), ...ev(length, ...off(channel, key))]);
}

// The bytes of a song: tag is 'MThd' for a MIDI file, 'ABhd' for a Qel one.
export function songBytes(song, tag = 'MThd') {
  const head = Buffer.alloc(6);
  head.writeUInt16BE(song.format ?? 1, 0);
  head.writeUInt16BE(song.promised ?? song.tracks.length, 2);
  head.writeUInt16BE(song.division ?? 480, 4);
  const trackTag = tag === 'MThd' ? 'MTrk' : 'ABrk';
  return Buffer.concat([chunk(tag, head), ...song.tracks.map((events) => chunk(trackTag, events))]);
}

// Each rule's song and what is shown of it: playable, else the reason;
// seconds (the length), notes in all, the first tempo in BPM, the time
// and key signatures, and each track's name, notes, instrument and
// channels (counted from 1). stopped counts the tracks whose reading
// stopped at a byte that cannot be read; others, the first track's other
// instruments that the inspector lists; shownNames, the tracks' names as
// the inspector shows them.
export const RULES = [
  {
    file: 'no-track', why: 'a header that promises no track was called playable',
    song: { tracks: [] }, playable: false, reason: /promises no track/,
  },
  {
    file: 'system-messages', why: 'a track with F1, F2 or F3 and their data bytes was dropped whole',
    song: {
      format: 0,
      tracks: [[...ev(0, 0xf1, 0x05), ...ev(0, 0xf2, 0x10, 0x20), ...ev(0, 0xf3, 0x01), ...ev(0, 0xf6),
        ...ev(0, 0xf8), ...ev(0, ...name('Scale')), ...scale(0), ...ev(0, ...END)]],
    },
    seconds: 4, notes: 8, tracks: [{ name: 'Scale', notes: 8, instrument: '', channels: '1' }],
  },
  {
    file: 'running-status-kept', why: 'running status after a system message was lost',
    song: {
      format: 0,
      tracks: [[...ev(0, 0x90, 60, 96), ...ev(480, 0xf1, 0x05), ...ev(0, 60, 0), ...ev(0, 62, 96),
        ...ev(480, 62, 0), ...ev(0, ...END)]],
    },
    seconds: 1, notes: 2, tracks: [{ name: '', notes: 2, instrument: '', channels: '1' }],
  },
  {
    file: 'no-running-status', why: 'a track with a running status and none before it was dropped, tempo and key too',
    song: {
      tracks: [
        [...ev(0, ...bpm(133)), ...ev(0, ...meta(0x59, [0xfd, 0])), ...ev(0, ...meta(0x58, [3, 2, 24, 8])),
          ...ev(960, 0x40, 0x40), ...ev(0, ...END)],
        [...ev(0, ...name('Tune')), ...scale(0, [60, 62]), ...ev(0, ...END)],
      ],
    },
    tempo: 133, key: 'E♭ major', timeSignature: '3/4', seconds: 960 / 480 * (60 / 133), notes: 2, stopped: 1,
    tracks: [{ name: '', notes: 0, instrument: '', channels: '' }, { name: 'Tune', notes: 2, instrument: '', channels: '1' }],
  },
  {
    file: 'dangling-delta', why: 'a delta time with no event after it counted in the length',
    song: { format: 0, tracks: [[...scale(0, [60, 64]), ...vlq(4800)]] },
    seconds: 1, notes: 2, stopped: 1, tracks: [{ name: '', notes: 2, instrument: '', channels: '1' }],
  },
  {
    file: 'after-end-of-track', why: 'a stray byte after the end of track added a phantom channel',
    song: { format: 0, tracks: [[...scale(2, [60]), ...ev(0, ...END), 0x00, 0x90, 0x30, 0x40, 0x00]] },
    seconds: 0.5, notes: 1, tracks: [{ name: '', notes: 1, instrument: '', channels: '3' }],
  },
  {
    file: 'long-delta', why: 'a delta of five bytes gave a length of 0 s, and the player refused',
    song: { format: 0, tracks: [[...scale(0, [60, 62, 64]), 0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 90]] },
    seconds: 1.5, notes: 3, stopped: 1, tracks: [{ name: '', notes: 3, instrument: '', channels: '1' }],
  },
  {
    file: 'claims-too-much', why: 'a meta event claiming 2^28 bytes took that much memory',
    song: { format: 0, tracks: [[...scale(0, [60]), 0x00, 0xff, 0x01, 0xff, 0xff, 0xff, 0x7f, 0x41]] },
    seconds: 0.5, notes: 1, stopped: 1, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'bad-signatures', why: 'a key of 10 sharps, a mode 255 and a 2^255 denominator were shown as read',
    song: {
      format: 0,
      tracks: [[...ev(0, ...meta(0x59, [10, 0])), ...ev(0, ...meta(0x59, [0, 1])), ...ev(0, ...meta(0x58, [4, 255, 24, 8])),
        ...ev(0, ...tempo(0)), ...ev(0, ...meta(0x51, [7])), ...scale(0, [60]), ...ev(0, ...END)]],
    },
    key: 'invalid', timeSignature: 'invalid', tempo: 120, seconds: 0.5, notes: 1,
    tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'bad-mode', why: 'a key signature of mode 255 was shown as major',
    song: { format: 0, tracks: [[...ev(0, ...meta(0x59, [2, 255])), ...scale(0, [60]), ...ev(0, ...END)]] },
    key: 'invalid', seconds: 0.5, notes: 1, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'division-zero', why: 'division 0 gave an endless length, which froze the page',
    song: { division: 0, format: 0, tracks: [[...scale(0, [60]), ...ev(0, ...END)]] },
    playable: false, reason: /0 ticks per beat/,
  },
  {
    file: 'smpte', why: 'SMPTE time was read as ticks per beat: 384 ticks at 25 frames of 40 lasted 0.003 s',
    song: { division: 0xe728, format: 0, tracks: [[...ev(0, ...bpm(60)), ...scale(0, [60], { length: 384 }), ...ev(0, ...END)]] },
    seconds: 0.384, notes: 1, tempo: 60, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'smpte-2997', why: '29 frames a second is 29.97',
    song: { division: 0xe350, format: 0, tracks: [[...scale(0, [60], { length: 2400 }), ...ev(0, ...END)]] },
    seconds: 2400 / (80 * 30000 / 1001), notes: 1, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'format-2', why: 'format 2 plays its tracks one after another',
    song: {
      format: 2,
      tracks: [[...scale(0, [60, 62]), ...ev(0, ...END)], [...ev(0, ...bpm(60)), ...scale(1, [64]), ...ev(480, ...END)]],
    },
    seconds: 1 + 2, notes: 3,
    tracks: [{ name: '', notes: 2, instrument: '', channels: '1' }, { name: '', notes: 1, instrument: '', channels: '2' }],
  },
  {
    file: 'end-of-track-last', why: 'the length stopped at the last note, not the end of track',
    song: { format: 0, tracks: [[...scale(0, [60]), ...ev(1920, ...END)]] },
    seconds: 2.5, notes: 1, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'days-long', why: 'deltas of 2^28 ticks at division 1 blocked the page for minutes',
    song: { division: 1, format: 0, tracks: [[...scale(0, [60], { length: 0x0fffffff }), ...ev(0x0fffffff, ...END)]] },
    seconds: 0x0fffffff, notes: 1, days: 3107, tracks: [{ name: '', notes: 1, instrument: '', channels: '1' }],
  },
  // The instrument rule: the one that plays a track's first note.
  {
    file: 'program-before-note', why: 'a track showed its first program, though a second came before its first note',
    song: {
      format: 0,
      tracks: [[...ev(0, ...program(0, 24)), ...ev(0, ...program(0, 40)), ...ev(10, ...on(0, 60)), ...ev(480, ...off(0, 60)),
        ...ev(0, ...END)]],
    },
    notes: 1, others: ['Acoustic Guitar (nylon)'], tracks: [{ name: '', notes: 1, instrument: 'Violin', channels: '1' }],
  },
  {
    file: 'program-after-note', why: 'with no program by its first note, a track takes its own first',
    song: { format: 0, tracks: [[...scale(0, [60]), ...ev(0, ...program(0, 40)), ...scale(0, [62]), ...ev(0, ...END)]] },
    notes: 2, tracks: [{ name: '', notes: 2, instrument: 'Violin', channels: '1' }],
  },
  {
    file: 'program-other-track', why: 'a program chosen for the channel in another track was not shown',
    song: {
      tracks: [[...ev(0, ...program(3, 56)), ...ev(0, ...END)], [...scale(3, [60]), ...ev(0, ...END)]],
    },
    notes: 1, tracks: [{ name: '', notes: 0, instrument: 'Trumpet', channels: '4' },
      { name: '', notes: 1, instrument: 'Trumpet', channels: '4' }],
  },
  {
    file: 'programs-one-tick', why: 'of two programs at one tick, the later in file order plays',
    song: {
      tracks: [[...ev(0, ...program(0, 0)), ...ev(0, ...END)], [...ev(0, ...program(0, 71)), ...ev(0, ...END)],
        [...scale(0, [60]), ...ev(0, ...END)]],
    },
    notes: 1, tracks: [{ name: '', notes: 0, instrument: 'Acoustic Grand Piano', channels: '1' },
      { name: '', notes: 0, instrument: 'Clarinet', channels: '1' }, { name: '', notes: 1, instrument: 'Clarinet', channels: '1' }],
  },
  {
    file: 'name-override', why: 'a direction override in a track name reordered the inspector\'s line',
    song: { format: 0, tracks: [[...ev(0, ...meta(0x03, [...Buffer.from('\u202eFlute\u200f', 'utf8')])),
      ...scale(0, [60]), ...ev(0, ...END)]] },
    notes: 1, shownNames: ['Flute'], tracks: [{ name: '\u202eFlute\u200f', notes: 1, instrument: '', channels: '1' }],
  },
  {
    file: 'drums-no-program', why: 'drums on channel 10 with no program showed no instrument',
    song: { format: 0, tracks: [[...ev(0, ...name('Kit')), ...ev(0, 0x99, 36, 100), ...ev(240, 0x99, 38, 100), ...ev(0, ...END)]] },
    notes: 2, tracks: [{ name: 'Kit', notes: 2, instrument: 'Drums', channels: '10' }],
  },
];
