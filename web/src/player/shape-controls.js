// The player's controls that shape the song: its speed (a tempo factor)
// and transposition (semitones; the drums stay as they are), and its loop,
// the whole song or from A to B (seconds). The .player element reflects
// speed and transposition as data-speed and data-transpose.
import { element } from '../shell/dom.js';
import { t } from '../i18n/catalogue.js';

// The words, in the page's language when the controls are made.
const WORDS = {
  get speed() { return `${t('shape.speed')} `; },
  get transpose() { return `${t('shape.transpose')} `; },
  get loop() { return t('shape.loop'); },
  get from() { return `${t('shape.from')} `; },
  get to() { return `${t('shape.to')} `; },
  get seconds() { return t('shape.seconds'); },
};

function field(words, attributes) {
  const label = element('label', { class: 'shape-field' }, words);
  const input = element('input', { type: 'number', ...attributes });
  label.append(input);
  return { label, input };
}

// A number from the field, held within its bounds; fallback where the
// field holds none.
function valueOf(input, fallback) {
  const n = Number(input.value);
  if (input.value.trim() === '' || !Number.isFinite(n)) return fallback;
  return Math.min(Number(input.max), Math.max(Number(input.min), n));
}

export function shapeControls(slot, song, playback) {
  const speed = field(WORDS.speed, { min: '0.25', max: '4', step: '0.05', value: '1', 'data-speed': '' });
  const transpose = field(WORDS.transpose, { min: '-12', max: '12', step: '1', value: '0', 'data-transpose': '' });
  const loopBox = element('input', { type: 'checkbox', 'data-loop': '' });
  const loopLabel = element('label', { class: 'loop' });
  loopLabel.append(loopBox, WORDS.loop);
  const bounds = { min: '0', max: String(song.seconds), step: 'any' };
  const start = field(WORDS.from, { ...bounds, value: '0', 'data-loop-start': '' });
  const end = field(WORDS.to, { ...bounds, value: String(Number(song.seconds.toFixed(3))), 'data-loop-end': '' });
  start.label.append(WORDS.seconds);
  end.label.append(WORDS.seconds);
  const row = element('div', { class: 'player-shape' });
  row.append(speed.label, transpose.label, loopLabel, start.label, end.label);
  slot.dataset.speed = '1';
  slot.dataset.transpose = '0';

  // Each takes effect as it is typed or stepped, not only once the field
  // is left.
  speed.input.addEventListener('input', () => {
    const factor = valueOf(speed.input, 1);
    slot.dataset.speed = String(factor);
    playback.setSpeed(factor);
  });
  transpose.input.addEventListener('input', () => {
    const semitones = Math.round(valueOf(transpose.input, 0));
    slot.dataset.transpose = String(semitones);
    playback.setTranspose(semitones);
  });
  const loop = () => {
    const from = valueOf(start.input, 0);
    const to = valueOf(end.input, song.seconds);
    // A loop that ends before it starts is the whole song from its start.
    playback.setLoop({ on: loopBox.checked, start: to > from ? from : 0, end: to > from ? to : song.seconds });
  };
  loopBox.addEventListener('change', loop);
  for (const input of [start.input, end.input]) input.addEventListener('input', loop);
  return row;
}
