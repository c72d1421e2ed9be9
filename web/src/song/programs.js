// Which instrument each track plays, and on which of the synthesizer's
// channels, as the player will sound it.
import { instrumentName } from './instruments.js';

// The synthesizer's channel offset of each track, as its parser assigns
// MIDI ports: a track that plays notes takes the port of its last port
// event, each port new to the song getting the next sixteen channels; any
// other track takes the lowest port taken, or 0.
export function channelOffsets(tracks) {
  const offsets = [];
  const port = tracks.map(() => -1);
  let next = 0;
  tracks.forEach((track, k) => {
    if (track.noteChannelMask === 0) return;
    for (const p of track.ports) {
      port[k] = p;
      if (offsets[p] === undefined) {
        offsets[p] = next;
        next += 16;
      }
    }
  });
  const taken = port.filter((p) => p >= 0);
  const fallback = taken.length > 0 ? Math.min(...taken) : 0;
  return port.map((p) => offsets[p >= 0 ? p : fallback] ?? 0);
}

// The program changes of every track, grouped by the synthesizer's
// channel and sorted by time, those at one tick kept in file order.
function programsByChannel(programs, offsets) {
  const byChannel = new Map();
  for (let k = 0; k < programs.tick.length; k += 1) {
    const channel = programs.channel[k] + offsets[programs.track[k]];
    if (!byChannel.has(channel)) byChannel.set(channel, []);
    byChannel.get(channel).push(k);
  }
  for (const list of byChannel.values()) list.sort((a, b) => programs.tick[a] - programs.tick[b] || a - b);
  return byChannel;
}

// The program in force on a channel at tick: the latest change at or
// before it, the later in file order of those at one tick; -1 for none.
function programAt(list, programs, tick) {
  let lo = 0;
  let hi = list ? list.length : 0;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (programs.tick[list[mid]] <= tick) lo = mid + 1;
    else hi = mid;
  }
  return lo === 0 ? -1 : programs.program[list[lo - 1]];
}

// Each track's instrument: the one that plays its first note (Drums on
// channel 10), found from the program changes of any track on that note's
// channel; where none came by then, the track's own first program change;
// else none ('').
export function instruments(tracks, programs, offsets) {
  const byChannel = programsByChannel(programs, offsets);
  return tracks.map((track, k) => {
    const first = track.firstNote;
    if (first !== null) {
      if (first.channel === 9) return instrumentName(9, 0);
      const program = programAt(byChannel.get(first.channel + offsets[k]), programs, first.tick);
      if (program >= 0) return instrumentName(first.channel, program);
    }
    const own = track.ownProgram;
    return own === null ? '' : instrumentName(own.channel, own.program);
  });
}
