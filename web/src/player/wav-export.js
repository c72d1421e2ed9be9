// A row's WAV control: one click renders the song offline, with the
// player's bank and muted tracks, and then downloads it; while it renders
// it shows how far it got and offers to cancel.
import { fetchBank } from './bank.js';
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { renderWav } from '../shell/workers.js';
import { errorText } from '../shell/words.js';

// Longer songs make a WAV that a browser's memory may not hold (10 MiB a
// minute): they are refused in words.
const MAX_SECONDS = 60 * 60;

export const wavName = (midiName) => midiName.replace(/\.mid$/i, '') + '.wav';

// The control's elements, and set(state, words), which shows a state:
// idle, rendering, done, cancelled, refused or failed.
function wavControls(name) {
  const box = element('div', { class: 'wav', 'data-wav': 'idle' });
  const button = element('button', { type: 'button', class: 'secondary', 'aria-label': `Download ${name}` }, 'WAV');
  // Only while it renders, so that a screen reader finds no progress bar
  // in a finished row.
  const progress = element('progress', { max: '1', value: '0', 'aria-label': `Rendering ${name}` });
  const status = element('span', { class: 'wav-status', role: 'status' });
  box.append(button, status);
  function set(state, words) {
    box.dataset.wav = state;
    status.textContent = words;
    const busy = state === 'rendering';
    if (busy) button.after(progress);
    else progress.remove();
    button.textContent = busy ? 'Cancel' : 'WAV';
    button.setAttribute('aria-label', busy ? `Cancel ${name}` : `Download ${name}`);
  }
  return { box, button, progress, set };
}

// Downloads the blob as file through a link of the page's own; the
// address stays valid until replaced or the row goes.
function download(box, blob, file, last) {
  if (last) URL.revokeObjectURL(last);
  const href = URL.createObjectURL(blob);
  const link = element('a', { download: file, href, hidden: '' });
  box.append(link);
  link.click();
  link.remove();
  return href;
}

// song: { name (the .mid's download name), midi, tracks, seconds };
// muted() gives the player's muted tracks at the moment of the click.
export function mountWav(song, muted) {
  const file = wavName(song.name);
  const name = shownName(file);
  const ui = wavControls(name);
  let job = null;
  let href = null;
  // Each click's number, so that a render cancelled while the bank loads
  // never starts.
  let attempt = 0;

  async function start(mine) {
    if (song.seconds > MAX_SECONDS) {
      ui.set('refused', 'The song is longer than an hour: a WAV of it would not fit in this browser\'s memory.');
      return;
    }
    ui.set('rendering', 'Rendering…');
    ui.progress.value = 0;
    try {
      const bank = await fetchBank();
      if (mine !== attempt) return;
      job = renderWav({ bank, midi: song.midi, tracks: song.tracks, muted: muted(), seconds: song.seconds },
        (done, total) => {
          ui.progress.max = total;
          ui.progress.value = done;
        });
      href = download(ui.box, await job.done, file, href);
      ui.set('done', `${name} rendered.`);
    } catch (error) {
      if (mine !== attempt) return;
      ui.set('failed', `The WAV could not be made: ${error.words || 'the song could not be rendered'}.`);
      ui.box.dataset.detail = error.detail || errorText(error);
    }
  }

  ui.button.addEventListener('click', () => {
    attempt += 1;
    if (ui.box.dataset.wav !== 'rendering') {
      start(attempt);
      return;
    }
    job?.cancel();
    job = null;
    ui.set('cancelled', 'Cancelled.');
  });

  return {
    element: ui.box,
    dispose() {
      attempt += 1;
      job?.cancel();
      if (href) URL.revokeObjectURL(href);
    },
  };
}
