// Muted tracks, as the player and the WAV export both apply them: a
// channel whose every track is muted is muted in the synthesizer; a muted
// track that shares its channel with one still heard has its notes on
// that channel taken out of the song instead (packed-song.js), so that
// every controller, program and tempo change still takes effect.

// parts maps each file track to the synthesizer channels it plays on;
// muted is a set of file tracks. Returns the channels to mute and the
// [{ track, channel }] whose notes to take out.
export function muteParts(parts, muted) {
  const heard = new Set();
  for (const [track, channels] of parts) if (!muted.has(track)) for (const c of channels) heard.add(c);
  const silent = new Set();
  const partly = [];
  for (const [track, channels] of parts) {
    if (!muted.has(track)) continue;
    for (const channel of channels) {
      if (heard.has(channel)) partly.push({ track, channel });
      else silent.add(channel);
    }
  }
  return { silent, partly };
}

// Each file track's synthesizer channels, from the song worker's tracks.
export const partsOf = (tracks) => new Map(tracks.map((track, index) => [index, track.synthChannels]));
