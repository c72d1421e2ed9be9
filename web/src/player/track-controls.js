// Each track's controls in the player's list: the legend's entry (the
// track's colour and name) becomes the label of the checkbox that mutes
// the track; beside it a Solo checkbox and a volume slider.
import { element } from '../shell/dom.js';
import { t } from '../i18n/catalogue.js';

const WORDS = {
  mute: (label) => t('track.mute', { label }),
  get solo() { return t('track.solo'); },
  soloTitle: (label) => t('track.solo-title', { label }),
  volume: (label) => t('track.volume', { label }),
};

let nextId = 1;

// The solo checkbox is named "Solo" alone, so that a track's name names
// only its mute checkbox; the track's name describes it.
function soloBox(track, label, nameId, playback) {
  const solo = element('input', {
    type: 'checkbox', 'data-solo': String(track), 'aria-describedby': nameId, title: WORDS.soloTitle(label),
  });
  solo.addEventListener('change', () => playback.setSoloed(track, solo.checked));
  const wrapper = element('label', { class: 'solo' });
  wrapper.append(solo, WORDS.solo);
  return wrapper;
}

function volumeSlider(track, label, playback) {
  const volume = element('input', {
    type: 'range', min: '0', max: '100', step: '1', value: '100', 'data-volume': String(track),
    'aria-label': WORDS.volume(label), title: WORDS.volume(label),
  });
  volume.addEventListener('input', () => playback.setVolume(track, Number(volume.value)));
  return volume;
}

export function trackControls(legend, playback) {
  for (const { track, label, item } of legend) {
    const heard = element('input', { type: 'checkbox', checked: '', 'data-track': String(track) });
    heard.title = WORDS.mute(label);
    heard.addEventListener('change', () => playback.setMuted(track, !heard.checked));
    const nameId = `track-name-${nextId}`;
    nextId += 1;
    const name = element('span', { id: nameId });
    name.append(...item.childNodes);
    const wrapper = element('label', { class: 'mute' });
    wrapper.append(heard, name);
    const more = element('span', { class: 'track-more' });
    more.append(soloBox(track, label, nameId, playback), volumeSlider(track, label, playback));
    item.append(wrapper);
    // After the track's instrument, which the legend puts beside its name.
    (item.parentElement || item).append(more);
  }
}
