// A row's inspector: what the song holds, in a musician's words, and where
// the conversion rewrote a tag inside a track's events, which MIDI
// software then reads as the start of a track. Collapsed until opened;
// its data- attributes are for scripts (doc/page.md).
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { clockTime, plural, spokenLength } from '../shell/words.js';

const FORMATS = {
  0: 'one track',
  1: 'tracks played together',
  2: 'tracks played one after another',
};

const count = (n) => n.toLocaleString('en');


const bpm = (tempo) => `${Number(tempo.toFixed(1))} BPM`;

function factList(pairs) {
  const list = element('dl', { class: 'facts' });
  for (const [term, value] of pairs) list.append(element('dt', {}, term), element('dd', {}, value));
  return list;
}

// The tempo and its changes over time, the first few of a long list.
function tempoWords(facts) {
  if (facts.smpte) return 'none: the song is timed in frames';
  const changes = facts.tempos;
  if (changes.length <= 1) return bpm(facts.tempo);
  const shown = changes.slice(0, 8).map((c) => `${bpm(c.bpm)} at ${clockTime(c.seconds)}`);
  const more = changes.length > 8 ? `, and ${plural(changes.length - 8, 'more change')}` : '';
  return `${bpm(facts.tempo)} first; ${shown.join(', ')}${more}`;
}

const channelWords = (channels) => (channels.length === 0
  ? 'no channel'
  : `${channels.length === 1 ? 'channel' : 'channels'} ${channels.map((c) => c + 1).join(', ')}`);

// A track's name as the page shows every name: without controls and
// direction marks or overrides, and isolated, so that a right-to-left
// name cannot reorder the words around it.
const nameOf = (name) => element('bdi', {}, shownName(name));

function chunkList(tracks) {
  const list = element('ol', { class: 'chunks' });
  tracks.forEach((track, index) => {
    const words = [plural(track.notes, 'note'), track.instrument || 'no instrument chosen',
      channelWords(track.channels)];
    if (track.others?.length > 0) words.push(`also chooses ${track.others.join(', ')}`);
    const item = element('li', {
      'data-chunk': '', 'data-name': track.name, 'data-notes': String(track.notes),
      'data-instrument': track.instrument, 'data-channels': track.channels.map((c) => c + 1).join(' '),
    });
    if (track.name) item.append(`Track ${index + 1}, “`, nameOf(track.name), '”');
    else item.append(`Track ${index + 1}`);
    item.append(`: ${words.join(', ')}`);
    list.append(item);
  });
  return list;
}

function rewriteWords(rewrites, tracks) {
  const part = element('div', { class: 'rewrites' });
  if (rewrites.count === 0) {
    part.append(element('p', {}, 'The conversion rewrote no ABrk tag.'));
    return part;
  }
  if (rewrites.inside.length === 0) {
    part.append(element('p', {}, `The conversion rewrote ${plural(rewrites.count, 'ABrk tag')}: ` +
      'every rewrite was a chunk\'s tag.'));
    return part;
  }
  const n = rewrites.inside.length;
  part.append(element('p', {}, `The conversion rewrote ${plural(rewrites.count, 'ABrk tag')}; ` +
    `${n === 1 ? 'one was' : `${n} were`} inside a track's events rather than a chunk's tag:`));
  const list = element('ol', { class: 'rewrite-list' });
  for (const { offset, track } of rewrites.inside) {
    const item = element('li', { 'data-rewrite-offset': String(offset) }, `At byte ${count(offset)}, in track ${track + 1}`);
    if (tracks[track]?.name) item.append(' (“', nameOf(tracks[track].name), '”)');
    item.append(': MIDI software will read MTrk there.');
    list.append(item);
  }
  part.append(list);
  if (rewrites.placed < rewrites.count) {
    part.append(element('p', {}, `Only the first ${count(rewrites.placed)} rewrites are placed here.`));
  }
  return part;
}

const keyWords = (key) => {
  if (key === 'invalid') return 'the file\'s key signature is not valid';
  return key || 'none given';
};

function resolutionWords({ smpte, division }) {
  if (!smpte) return `${count(division)} ticks per beat`;
  const frames = smpte.frames === 29 ? '29.97' : String(smpte.frames);
  return `${frames} frames a second, ${plural(smpte.ticksPerFrame, 'tick')} a frame (SMPTE time)`;
}

// The inspector of a playable song: song.facts, song.seconds and
// song.rewrites as the song worker read them.
export function inspector(song) {
  const { facts } = song;
  const details = element('details', {
    class: 'inspector', 'data-inspector': '', 'data-format': String(facts.format),
    'data-division': String(facts.division), 'data-tracks': String(facts.tracks.length),
    'data-seconds': song.seconds.toFixed(3), 'data-tempo': facts.tempo.toFixed(3),
    'data-time-signature': facts.timeSignature,
  });
  if (facts.key) details.dataset.key = facts.key;
  details.append(element('summary', {}, 'Song details'));
  details.append(factList([
    ['Format', `${facts.format} (${FORMATS[facts.format] || 'unknown'})`],
    ['Tracks', String(facts.tracks.length)],
    ['Length', spokenLength(song.seconds)],
    ['Tempo', tempoWords(facts)],
    ['Time signature', facts.timeSignature === 'invalid' ? 'the file\'s time signature is not valid' : facts.timeSignature],
    ['Key', keyWords(facts.key)],
    ['Resolution', resolutionWords(facts)],
  ]));
  details.append(chunkList(facts.tracks));
  if (song.rewrites) {
    details.dataset.rewrites = String(song.rewrites.count);
    details.dataset.rewritesInside = String(song.rewrites.inside.length);
    details.append(rewriteWords(song.rewrites, facts.tracks));
  }
  return details;
}
