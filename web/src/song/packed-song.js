// A parsed song packed into a few flat arrays for its way between
// threads, and unpacked again where it is played. A song of 150,000 notes
// is some 300,000 event objects: handed over as they are, the browser
// copies them one by one (more than a second), while the packed arrays
// are moved whole and cost the page a tenth of the memory until played.

const META = ['fileName', 'timeDivision', 'duration', 'firstNoteOn', 'lastVoiceEventTick', 'format', 'bankOffset',
  'isKaraokeFile', 'isMultiPort', 'isDLSRMIDI', 'tempoChanges', 'portChannelOffsetMap', 'loop', 'keyRange',
  'binaryName'];

const plainEvent = (e) => ({ ticks: e.ticks, statusByte: e.statusByte, data: Uint8Array.from(e.data) });

function packTrack(track) {
  const { events } = track;
  const ticks = new Float64Array(events.length);
  const status = new Uint8Array(events.length);
  const starts = new Uint32Array(events.length + 1);
  let size = 0;
  for (const e of events) size += e.data.length;
  const data = new Uint8Array(size);
  events.forEach((e, k) => {
    ticks[k] = e.ticks;
    status[k] = e.statusByte;
    data.set(e.data, starts[k]);
    starts[k + 1] = starts[k] + e.data.length;
  });
  return { name: track.name, port: track.port, channels: [...track.channels], ticks, status, starts, data };
}

// Returns { packed, transfer }: the buffers to move with it.
export function packMidi(midi) {
  const packed = { meta: {}, rmidiInfo: {}, extraMetadata: midi.extraMetadata.map(plainEvent),
    lyrics: midi.lyrics.map(plainEvent), tracks: midi.tracks.map(packTrack) };
  for (const key of META) packed.meta[key] = midi[key];
  const timeline = new Uint32Array(midi.timeline.length * 2);
  midi.timeline.forEach((t, k) => {
    timeline[2 * k] = t.tr;
    timeline[2 * k + 1] = t.ev;
  });
  packed.timeline = timeline;
  const transfer = [timeline.buffer];
  for (const t of packed.tracks) transfer.push(t.ticks.buffer, t.status.buffer, t.starts.buffer, t.data.buffer);
  return { packed, transfer };
}

// The song as the synthesizer's BasicMIDI.copyFrom and its sequencer take
// it: the fields of a parsed song, its events plain objects.
export function unpackMidi(packed) {
  const tracks = packed.tracks.map((t) => ({
    name: t.name,
    port: t.port,
    channels: new Set(t.channels),
    events: Array.from(t.ticks, (ticks, k) => ({
      ticks, statusByte: t.status[k], data: t.data.subarray(t.starts[k], t.starts[k + 1]),
    })),
  }));
  const timeline = [];
  for (let k = 0; k < packed.timeline.length; k += 2) timeline.push({ tr: packed.timeline[k], ev: packed.timeline[k + 1] });
  return { ...packed.meta, rmidiInfo: {}, extraMetadata: packed.extraMetadata, lyrics: packed.lyrics, tracks, timeline };
}
