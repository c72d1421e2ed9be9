// The tracks that the player cannot mute one by one, merged into one for
// the synthesizer: its parser and sequencer merge a song's tracks in time
// order by looking at every track for each event, so that Play on a song
// of 20,000 tracks took 4.8 s, and ten times the tracks a hundred times
// that. The tracks are first written as they are (to a scratch writer),
// then their events are taken in time order, of those at one tick the
// earlier track's first, as in the file.
import { END_OF_TRACK, META, walkEvents } from './midi-events.js';

// Writes the scratch file's tracks (write-midi.js's finish()) into writer
// as one track ending at endTick.
export function mergeTracks(writer, scratch, endTick) {
  const bodies = scratch.tracks.map(([start, end]) => scratch.bytes.subarray(start, end));
  const total = bodies.reduce((sum, body) => sum + walkEvents(body, () => {}).events, 0);
  const ticks = new Float64Array(total);
  const track = new Uint32Array(total);
  const status = new Uint8Array(total);
  const meta = new Int16Array(total);
  const start = new Uint32Array(total);
  const end = new Uint32Array(total);
  let n = 0;
  bodies.forEach((body, k) => {
    walkEvents(body, (event) => {
      if (event.status === META && event.meta === END_OF_TRACK) return;
      ticks[n] = event.tick;
      track[n] = k;
      status[n] = event.status;
      meta[n] = event.meta;
      start[n] = event.start;
      end[n] = event.end;
      n += 1;
    });
  });
  // Events were gathered track by track, each in its own order, so their
  // index breaks a tie of ticks as the file's order does.
  const order = Uint32Array.from({ length: n }, (_, k) => k).sort((a, b) => ticks[a] - ticks[b] || a - b);
  writer.startTrack();
  for (const k of order) {
    const bytes = bodies[track[k]];
    if (status[k] < 0xf0) writer.channel(ticks[k], status[k], bytes, start[k], end[k]);
    else writer.withLength(ticks[k], status[k], status[k] === META ? meta[k] : -1, bytes, start[k], end[k]);
  }
  writer.endTrack(endTick);
}
