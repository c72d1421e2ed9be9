// The first of a song's two walks: what each track holds, and what the
// song gathers from every track in file order (its tempo events, its
// first time and key signatures, its program changes), before any time
// in seconds can be known.
import { eventText } from './event-text.js';
import { instrumentName } from './instruments.js';
import { META, MIDI_PORT, NOTE_ON, TEMPO, walkEvents } from './midi-events.js';

const PROGRAM = 0xc0;
const TRACK_NAME = 0x03;
const LYRIC = 0x05;
// A song's lyrics are kept to this many events of this many bytes each, so
// that their memory follows the song's words, not what a file claims.
export const MAX_LYRICS = 20000;
const MAX_LYRIC_BYTES = 256;
const TIME_SIGNATURE = 0x58;
const KEY_SIGNATURE = 0x59;

const KEYS_MAJOR = ['C♭', 'G♭', 'D♭', 'A♭', 'E♭', 'B♭', 'F', 'C', 'G', 'D', 'A', 'E', 'B', 'F♯', 'C♯'];
const KEYS_MINOR = ['A♭', 'E♭', 'B♭', 'F', 'C', 'G', 'D', 'A', 'E', 'B', 'F♯', 'C♯', 'G♯', 'D♯', 'A♯'];

// A key signature's name, or 'invalid' where its sharps or flats are past
// seven or its mode is neither major (0) nor minor (1).
function keyName(bytes, start, end) {
  if (end - start < 2) return 'invalid';
  const sharps = (bytes[start] << 24) >> 24;
  const mode = bytes[start + 1];
  if (sharps < -7 || sharps > 7 || mode > 1) return 'invalid';
  return mode === 1 ? `${KEYS_MINOR[sharps + 7]} minor` : `${KEYS_MAJOR[sharps + 7]} major`;
}

// A time signature as "3/4", or 'invalid' where its denominator is past
// 2^7 (its exponent past 7) or the event is too short to hold one.
function timeSignature(bytes, start, end) {
  if (end - start < 2 || bytes[start + 1] > 7) return 'invalid';
  return `${bytes[start]}/${2 ** bytes[start + 1]}`;
}

// A tempo event's microseconds a beat, or 0 where it holds no tempo (too
// short, or 0, which would stop time).
export function tempoValue(bytes, start, end) {
  if (end - start < 3) return 0;
  return (bytes[start] << 16) | (bytes[start + 1] << 8) | bytes[start + 2];
}

// What the song gathers from its tracks, each list in file order (the
// lyrics' bytes and ticks among them).
export function songGather() {
  return {
    tempoTicks: [], tempoUs: [], firstTempo: 0, timeSignature: null, key: null, lyrics: [],
    programs: { tick: [], track: [], channel: [], program: [] },
  };
}

function metaEvent(bytes, event, tick, facts, song) {
  const { meta, start, end } = event;
  if (meta === TRACK_NAME && facts.name === null) {
    facts.name = eventText(bytes.subarray(start, end));
    // Its bytes too, which the page reads again in the encoding its
    // reader picks.
    facts.nameBytes = bytes.slice(start, end);
  } else if (meta === LYRIC) {
    if (song.lyrics.length < MAX_LYRICS) song.lyrics.push({ tick, bytes: bytes.slice(start, Math.min(end, start + MAX_LYRIC_BYTES)) });
  } else if (meta === TEMPO) {
    const us = tempoValue(bytes, start, end);
    if (us > 0) {
      song.tempoTicks.push(tick);
      song.tempoUs.push(us);
      if (song.firstTempo === 0) song.firstTempo = us;
    }
  } else if (meta === TIME_SIGNATURE && song.timeSignature === null) {
    song.timeSignature = timeSignature(bytes, start, end);
  } else if (meta === KEY_SIGNATURE && song.key === null) {
    song.key = keyName(bytes, start, end);
  } else if (meta === MIDI_PORT && end > start) {
    facts.ports.push(bytes[start]);
  }
}

function channelEvent(bytes, event, tick, facts, song) {
  const kind = event.status & 0xf0;
  const channel = event.status & 0x0f;
  facts.channelMask |= 1 << channel;
  facts.lastVoiceTick = tick;
  if (kind === NOTE_ON) {
    facts.noteChannelMask |= 1 << channel;
    if ((bytes[event.start + 1] & 0x7f) === 0) return;
    facts.notes += 1;
    if (facts.firstNote === null) facts.firstNote = { tick, channel };
  } else if (kind === PROGRAM) {
    const program = bytes[event.start] & 0x7f;
    if (facts.ownProgram === null) facts.ownProgram = { channel, program };
    if (facts.programs.length < 16) facts.programs.push(instrumentName(channel, program));
    const { programs } = song;
    programs.tick.push(tick);
    programs.track.push(facts.index);
    programs.channel.push(channel);
    programs.program.push(program);
  }
}

// Scans one track whose events start at tick offset (the tracks before it,
// in format 2, which plays its tracks one after another). budget.step()
// is told of each event. Returns the track's facts: its name, note count,
// channels, first note and own first program, the instruments of its
// first sixteen program changes, MIDI ports, the tick of its
// last event (end of track included) and of its last channel message, and
// where and why its reading stopped.
export function scanTrack(bytes, index, offset, song, budget) {
  const facts = {
    index, name: null, nameBytes: null, notes: 0, channelMask: 0, noteChannelMask: 0, firstNote: null, ownProgram: null,
    ports: [], lastVoiceTick: -1, programs: [],
  };
  const walked = walkEvents(bytes, (event) => {
    budget.step();
    const tick = offset + event.tick;
    if (event.status === META) metaEvent(bytes, event, tick, facts, song);
    else if (event.status < 0xf0) channelEvent(bytes, event, tick, facts, song);
  });
  budget.notes(facts.notes);
  return {
    ...facts,
    name: facts.name ?? '',
    startTick: offset,
    endTick: offset + walked.tick,
    readBytes: walked.end,
    events: walked.events,
    stop: walked.stop,
  };
}
