// Songs made to hurt the page, for its hostile batch test and its bench
// (bench/hostile_bench.mjs): each with what it once did to the page.
import { chunk, header, notesTrack, track, vlq } from './inputs.mjs';

const oneNote = [0, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0, 0xff, 0x2f, 0];
export const manyTracks = (n) => {
  const one = track(oneNote);
  return Buffer.concat([header(n), ...Array.from({ length: n }, () => one)]);
};
// The slowest tempo there is, and deltas of 2^28 - 1 ticks a beat each.
const longDeltas = () => {
  const events = [0, 0xff, 0x51, 3, 0xff, 0xff, 0xff];
  for (let k = 0; k < 12; k += 1) events.push(...vlq(0x0fffffff), 0x90, 60 + k, 90, ...vlq(0x0fffffff), 0x80, 60 + k, 0);
  events.push(0, 0xff, 0x2f, 0);
  return Buffer.concat([header(1, { format: 0, division: 1 }), track(events)]);
};
const claims = Buffer.concat([header(1, { format: 0 }), chunk('ABrk', [...oneNote.slice(0, 8), 0, 0xff, 0x01, 0x8f, 0xff,
  0xff, 0x7f, 0x41, 0x42])]);
export const ordinary = (k) => [`ordinary-${k}.qel`, Buffer.concat([header(1), track(notesTrack(30 + k))])];

export const HOSTILE_BATCH = [
  ordinary(1),
  ['tracks-20000.qel', manyTracks(20000)],
  ordinary(2),
  ['division-zero.qel', Buffer.concat([header(1, { format: 0, division: 0 }), track(notesTrack(5))])],
  ordinary(3),
  ['thousands-of-years.qel', longDeltas()],
  ordinary(4),
  ['claims-2-28.qel', claims],
  ordinary(5),
];

// For the bench: 50,000 empty tracks (77 s once, the parser merging tracks
// in tracks times events), twenty files that claim 2^28 bytes each (past
// 6 GB once), and songs of a million notes, ended and not.
export const emptyTracks = (n) => Buffer.concat([header(n), ...Array.from({ length: n }, () => track([0, 0xff, 0x2f, 0]))]);
export const CLAIMS = claims;
export function unendedNotes(count) {
  const events = [];
  for (let k = 0; k < count; k += 1) events.push(k === 0 ? 0 : 10, 0x90, 36 + (k % 48), 90);
  events.push(0, 0xff, 0x2f, 0);
  return Buffer.concat([header(1, { format: 0 }), track(Buffer.from(events))]);
}
export const endedNotes = (count) => Buffer.concat([header(1, { format: 0 }), track(notesTrack(count))]);
