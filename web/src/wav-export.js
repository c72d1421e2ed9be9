// A row's WAV control: one click renders the song offline, with the
// player's bank and muted tracks, and then downloads it; while it renders
// it shows how far it got and offers to cancel.
import { fetchBank } from './bank.js';
import { element } from './dom.js';
import { shownName } from './names.js';
import { renderWav } from './workers.js';
import { errorText } from './words.js';

// Longer songs make a WAV that a browser's memory may not hold (10 MiB a
// minute): they are refused in words.
const MAX_SECONDS = 60 * 60;

export const wavName = (midiName) => midiName.replace(/\.mid$/i, '') + '.wav';

// song: { name (the .mid's download name), midi, tracks, seconds };
// muted() gives the player's muted tracks at the moment of the click.
export function mountWav(song, muted) {
  const file = wavName(song.name);
  const name = shownName(file);
  const box = element('div', { class: 'wav', 'data-wav': 'idle' });
  const button = element('button', { type: 'button', class: 'secondary', 'aria-label': `Download ${name}` }, 'WAV');
  // Only while it renders, so that a screen reader finds no progress bar
  // in a finished row.
  const progress = element('progress', { max: '1', value: '0', 'aria-label': `Rendering ${name}` });
  const status = element('span', { class: 'wav-status', role: 'status' });
  box.append(button, status);
  let job = null;
  let href = null;

  function set(state, words) {
    box.dataset.wav = state;
    status.textContent = words;
    const busy = state === 'rendering';
    if (busy) button.after(progress);
    else progress.remove();
    button.textContent = busy ? 'Cancel' : 'WAV';
    button.setAttribute('aria-label', busy ? `Cancel ${name}` : `Download ${name}`);
  }

  function offer(blob) {
    if (href) URL.revokeObjectURL(href);
    href = URL.createObjectURL(blob);
    const link = element('a', { download: file, href, hidden: '' });
    box.append(link);
    link.click();
    link.remove();
    set('done', `${name} rendered.`);
  }

  async function start() {
    if (song.seconds > MAX_SECONDS) {
      set('refused', `The song is longer than an hour: a WAV of it would not fit in this browser's memory.`);
      return;
    }
    set('rendering', 'Rendering…');
    progress.value = 0;
    try {
      const bank = await fetchBank();
      if (box.dataset.wav !== 'rendering') return;
      const message = { bank, midi: song.midi, tracks: song.tracks, muted: muted(), seconds: song.seconds };
      job = renderWav(message, (done, total) => {
        progress.max = total;
        progress.value = done;
      });
      offer(await job.done);
    } catch (error) {
      set('failed', `The WAV could not be made: ${error.words || 'the song could not be rendered'}.`);
      box.dataset.detail = error.detail || errorText(error);
    } finally {
      job = null;
    }
  }

  button.addEventListener('click', () => {
    if (box.dataset.wav !== 'rendering') {
      start();
      return;
    }
    job?.cancel();
    job = null;
    set('cancelled', 'Cancelled.');
  });

  return {
    element: box,
    dispose() {
      job?.cancel();
      if (href) URL.revokeObjectURL(href);
    },
  };
}
