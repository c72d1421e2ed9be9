// A row's inspector: what the song holds, in a musician's words, and where
// the conversion rewrote a tag inside a track's events, which MIDI
// software then reads as the start of a track. Collapsed until opened;
// its data- attributes are for scripts (doc/page.md).
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { clockTime, spokenLength } from '../shell/words.js';
import { around, formatNumber, t } from '../i18n/catalogue.js';
import { instrumentWords } from './instruments.js';
import { keyWords } from './key-words.js';

const formatWords = (format) => t(format >= 0 && format <= 2 ? `inspector.format-${format}` : 'inspector.format-unknown');

const bpm = (tempo) => `${formatNumber(Number(tempo.toFixed(1)))} BPM`;
const joined = (items) => items.join(t('list.separator'));
// A track's number names it, as a file's track list numbers it: written
// without a thousands separator, as a count would be.
const trackNumber = (index) => String(index + 1);

function factList(pairs) {
  const list = element('dl', { class: 'facts' });
  for (const [term, value] of pairs) list.append(element('dt', {}, term), element('dd', {}, value));
  return list;
}

// The tempo and its changes over time, the first few of a long list.
function tempoWords(facts) {
  if (facts.smpte) return t('inspector.frames-timed');
  const changes = facts.tempos;
  if (changes.length <= 1) return bpm(facts.tempo);
  const shown = changes.slice(0, 8).map((c) => t('inspector.tempo-at', { bpm: bpm(c.bpm), time: clockTime(c.seconds) }));
  const more = changes.length > 8 ? t('inspector.more-changes', { n: changes.length - 8 }) : '';
  return t('inspector.tempo-first', { first: bpm(facts.tempo), changes: joined(shown), more });
}

const channelWords = (channels) => (channels.length === 0
  ? t('inspector.no-channel')
  : t('inspector.channels', { n: channels.length, list: joined(channels.map((c) => formatNumber(c + 1))) }));

// A track's name as the page shows every name: without controls and
// direction marks or overrides, and isolated, so that a right-to-left
// name cannot reorder the words around it.
const nameOf = (name) => element('bdi', {}, shownName(name));

function chunkList(tracks) {
  const list = element('ol', { class: 'chunks' });
  tracks.forEach((track, index) => {
    const words = [t('count.note', { n: track.notes }),
      track.instrument ? instrumentWords(track.instrument) : t('inspector.no-instrument'), channelWords(track.channels)];
    if (track.others?.length > 0) words.push(t('inspector.also', { list: joined(track.others.map(instrumentWords)) }));
    const item = element('li', {
      'data-chunk': '', 'data-name': track.name, 'data-notes': String(track.notes),
      'data-instrument': track.instrument, 'data-channels': track.channels.map((c) => c + 1).join(' '),
    });
    if (track.name) item.append(...around('inspector.track-named', { n: trackNumber(index) }, nameOf(track.name)));
    else item.append(t('song.track', { n: trackNumber(index) }));
    item.append(`: ${joined(words)}`);
    list.append(item);
  });
  return list;
}

function rewriteWords(rewrites, tracks) {
  const part = element('div', { class: 'rewrites' });
  if (rewrites.count === 0) {
    part.append(element('p', {}, t('inspector.no-rewrite')));
    return part;
  }
  if (rewrites.inside.length === 0) {
    part.append(element('p', {}, t('inspector.rewrote-chunks', { tags: t('count.abrk', { n: rewrites.count }) })));
    return part;
  }
  const n = rewrites.inside.length;
  part.append(element('p', {}, t('inspector.rewrote-inside', { n, tags: t('count.abrk', { n: rewrites.count }) })));
  const list = element('ol', { class: 'rewrite-list' });
  for (const { offset, track } of rewrites.inside) {
    const item = element('li', { 'data-rewrite-offset': String(offset) },
      t('inspector.rewrite-at', { offset, track: trackNumber(track) }));
    if (tracks[track]?.name) item.append(' (“', nameOf(tracks[track].name), '”)');
    item.append(t('inspector.rewrite-reads'));
    list.append(item);
  }
  part.append(list);
  if (rewrites.placed < rewrites.count) {
    part.append(element('p', {}, t('inspector.placed', { n: rewrites.placed })));
  }
  return part;
}

function resolutionWords({ smpte, division }) {
  if (!smpte) return t('inspector.ticks-per-beat', { n: division });
  const frames = smpte.frames === 29 ? 29.97 : smpte.frames;
  return t('inspector.smpte', { frames, ticks: t('count.tick', { n: smpte.ticksPerFrame }) });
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
  details.append(element('summary', {}, t('inspector.summary')));
  details.append(factList([
    [t('inspector.format'), `${facts.format} (${formatWords(facts.format)})`],
    [t('inspector.tracks'), formatNumber(facts.tracks.length)],
    [t('inspector.length'), spokenLength(song.seconds)],
    [t('inspector.tempo'), tempoWords(facts)],
    [t('inspector.time-signature'), facts.timeSignature === 'invalid' ? t('inspector.time-invalid') : facts.timeSignature],
    [t('inspector.key'), keyWords(facts.key)],
    [t('inspector.resolution'), resolutionWords(facts)],
  ]));
  details.append(chunkList(facts.tracks));
  if (song.rewrites) {
    details.dataset.rewrites = String(song.rewrites.count);
    details.dataset.rewritesInside = String(song.rewrites.inside.length);
    details.append(rewriteWords(song.rewrites, facts.tracks));
  }
  return details;
}
