// How the player's track controls shape the sound, for the player and the
// exports alike. Each file track is heard at a level from 0 to 1: 0 when
// it is muted, or when some tracks are soloed and it is not one of them;
// else its volume (0 to 100) over 100, an amplitude. A channel plays at
// the level of its loudest track; a track quieter than another one on
// its channel has its notes there scaled instead (to note-offs when it is
// silent), so that every controller, program and tempo change still
// takes effect.
import { noteOns } from '../song/packed-song.js';

// The level of each file track of parts under mix.
function levels(parts, mix) {
  const muted = new Set(mix.muted);
  const soloed = new Set(mix.soloed);
  const level = new Map();
  for (const track of parts.keys()) {
    const silent = muted.has(track) || (soloed.size > 0 && !soloed.has(track));
    level.set(track, silent ? 0 : (mix.volumes[track] ?? 100) / 100);
  }
  return level;
}

// parts maps each file track to the synthesizer channels it plays on.
// Returns each channel's gain (0 for a channel to mute) and the
// [{ track, channel, scale }] whose notes to scale.
export function mixPlan(parts, mix) {
  const level = levels(parts, mix);
  const gains = new Map();
  for (const [track, channels] of parts) {
    for (const c of channels) gains.set(c, Math.max(gains.get(c) ?? 0, level.get(track)));
  }
  const scaled = [];
  for (const [track, channels] of parts) {
    for (const channel of channels) {
      const top = gains.get(channel);
      if (level.get(track) < top) scaled.push({ track, channel, scale: level.get(track) / top });
    }
  }
  return { gains, scaled };
}

// Tells two plans' scaled notes apart, so that a song is given to the
// synthesizer again only when they differ.
export const scaledKey = (scaled) =>
  scaled.map((s) => `${s.track} ${s.channel} ${s.scale.toFixed(3)}`).sort().join(',');

// The bytes of a copy of the song worker's clean file (packed-song.js)
// in which the given file tracks' notes on the given synthesizer channels
// have their velocities scaled; a note scaled to nothing gets a velocity
// of 0, a note-off, so that it stays silent. tracks are the song
// worker's, each with its channelOffset. The file itself where no note is
// scaled.
export function shapedBytes(midi, scaled, tracks) {
  if (scaled.length === 0) return midi.bytes;
  const bytes = midi.bytes.slice();
  for (const { track, channel, scale } of scaled) {
    // A track merged with others for the synthesizer (past the legend's
    // tracks) has no events of its own to scale.
    if (!midi.tracks[track]) continue;
    const offset = tracks[track].channelOffset;
    const [start, end] = midi.tracks[track];
    noteOns(bytes, start, end, (c, at) => {
      if (c + offset !== channel || bytes[at] === 0) return;
      bytes[at] = scale > 0 ? Math.max(1, Math.round(bytes[at] * scale)) : 0;
    });
  }
  return bytes;
}

// Each channel's gain, and whether it is muted, on a synthesizer's
// channels (the worklet's or the core's, which share these names).
export function applyGains(channels, gains) {
  channels.forEach((channel, c) => {
    const gain = gains.get(c) ?? 1;
    channel.setSystemParameter('isMuted', gain === 0);
    channel.setSystemParameter('gain', gain === 0 ? 1 : gain);
  });
}

// Each file track's synthesizer channels, from the song worker's tracks.
export const partsOf = (tracks) => new Map(tracks.map((track, index) => [index, track.synthChannels]));
