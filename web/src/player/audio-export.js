// A row's audio exports, WAV, MP3 and Opus: one click renders the song
// offline, with the player's bank, track mix, speed and transposition, and
// then downloads it; while it renders it shows how far it got and offers
// to cancel. Each control's element carries its state in data-wav,
// data-mp3 or data-opus: idle, rendering, done, cancelled, refused or
// failed.
import { fetchBank } from './bank.js';
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { renderAudio } from '../shell/workers.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// Longer songs make a file that a browser's memory may not hold (a WAV is
// 10 MiB a minute): they are refused in words.
const MAX_SECONDS = 60 * 60;

// Each export: its button's word, its file's ending and the worker that
// renders it.
const KINDS = {
  wav: { label: 'WAV', ending: '.wav', worker: 'wav' },
  mp3: { label: 'MP3', ending: '.mp3', worker: 'encode' },
  opus: { label: 'Opus', ending: '.opus', worker: 'encode' },
};

// The words, in the page's language when they are said.
const WORDS = {
  tooLong: (kind) => t(`export.too-long-${kind}`),
  get rendering() { return t('export.rendering'); },
  rendered: (name) => t('export.rendered', { name }),
  get cancelled() { return t('export.cancelled'); },
  failed: (label, words) => t('export.failed', { label, words }),
  get notRendered() { return t('export.not-rendered'); },
  download: (name) => t('export.download', { name }),
  cancel: (name) => t('export.cancel-name', { name }),
  progress: (name) => t('export.progress', { name }),
  get cancelButton() { return t('export.cancel'); },
};

export const exportName = (midiName, kind) => midiName.replace(/\.mid$/i, '') + KINDS[kind].ending;

// The control's elements, and set(state, words), which shows a state.
function exportControls(kind, name) {
  const { label } = KINDS[kind];
  const box = element('div', { class: 'wav', [`data-${kind}`]: 'idle' });
  const button = element('button', { type: 'button', class: 'secondary', 'aria-label': WORDS.download(name) }, label);
  // Only while it renders, so that a screen reader finds no progress bar
  // in a finished row.
  const progress = element('progress', { max: '1', value: '0', 'aria-label': WORDS.progress(name) });
  const status = element('span', { class: 'wav-status', role: 'status' });
  box.append(button, status);
  function set(state, words) {
    box.dataset[kind] = state;
    status.textContent = words;
    const busy = state === 'rendering';
    if (busy) button.after(progress);
    else progress.remove();
    button.textContent = busy ? WORDS.cancelButton : label;
    button.setAttribute('aria-label', busy ? WORDS.cancel(name) : WORDS.download(name));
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
// shape() gives the player's track mix, speed and transposition at the
// moment of the click; kind is wav, mp3 or opus.
export function mountExport(song, shape, kind) {
  const file = exportName(song.name, kind);
  const name = shownName(file);
  const ui = exportControls(kind, name);
  let job = null;
  let href = null;
  // Each click's number, so that a render cancelled while the bank loads
  // never starts.
  let attempt = 0;

  async function start(mine) {
    if (song.seconds > MAX_SECONDS) {
      ui.set('refused', WORDS.tooLong(kind));
      return;
    }
    ui.set('rendering', WORDS.rendering);
    ui.progress.value = 0;
    try {
      const bank = await fetchBank();
      if (mine !== attempt) return;
      const message = { kind, bank, midi: song.midi, tracks: song.tracks, ...shape(), seconds: song.seconds };
      job = renderAudio(KINDS[kind].worker, message, (done, total) => {
        ui.progress.max = total;
        ui.progress.value = done;
      });
      href = download(ui.box, await job.done, file, href);
      ui.set('done', WORDS.rendered(name));
    } catch (error) {
      if (mine !== attempt) return;
      ui.set('failed', WORDS.failed(KINDS[kind].label, error.words || WORDS.notRendered));
      ui.box.dataset.detail = error.detail || errorText(error);
    }
  }

  ui.button.addEventListener('click', () => {
    attempt += 1;
    if (ui.box.dataset[kind] !== 'rendering') {
      start(attempt);
      return;
    }
    job?.cancel();
    job = null;
    ui.set('cancelled', WORDS.cancelled);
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
