// One result row: its elements and what each change of its job shows in
// them, its messages, outcome, download and share, then its song. It
// keeps nothing between changes; the rows' view (rows.js) holds each
// row's elements and calls these in its frames.
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { showSong } from '../song/song-view.js';
import { formatBytes } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// A name as the user gave it, without its controls and direction marks
// (shownName), and isolated from the text around it, so that a name in a
// right-to-left script never reorders what follows it; the same in the
// heading and on the buttons.
function isolated(text, className) {
  return element('bdi', className ? { class: className } : {}, shownName(text));
}

// Phones share a file with other apps; where the browser says it can
// share this one, a button offers it.
function addShare(view, job) {
  if (typeof navigator.canShare !== 'function') return;
  const file = new File([job.blob], job.outName, { type: 'audio/midi' });
  let can;
  try {
    can = navigator.canShare({ files: [file] });
  } catch {
    can = false;
  }
  if (!can) return;
  const share = element('button', { type: 'button', class: 'secondary share',
    'aria-label': t('row.share-name', { name: shownName(job.outName) }) }, t('row.share'));
  share.addEventListener('click', () => {
    navigator.share({ files: [file], title: job.outName }).catch(() => {
      // Cancelled by the user, or refused: nothing to say.
    });
  });
  view.actions.append(share);
}

// The tool's messages, byte for byte in the element's text, with the line
// feed that the tool prints first kept out of view, where it would only
// show as an empty line.
function showMessages(pre, text) {
  if (!text.startsWith('\n')) {
    pre.textContent = text;
    return;
  }
  pre.replaceChildren(element('span', { class: 'lead' }, '\n'), text.slice(1));
}

// The words of a key that names {name}, around the name's own element:
// the languages put the name in different places.
function aroundName(key, node) {
  const [before, after = ''] = t(key, { name: '\uFFFC' }).split('\uFFFC');
  return [before, node, after].filter((part) => part !== '');
}

// A one-line row opens in place to its full view, player included, or
// closes back to its line.
export function setOpen(view, open) {
  const name = shownName(view.job.path);
  view.row.classList.toggle('open', open);
  view.open.textContent = t(open ? 'row.close' : 'row.open');
  view.open.setAttribute('aria-label', t(open ? 'row.close-name' : 'row.open-name', { name }));
  view.open.setAttribute('aria-expanded', String(open));
}

function addOpen(view) {
  view.open = element('button', { type: 'button', class: 'secondary open-row' });
  view.actions.append(view.open);
  setOpen(view, false);
}

function addNote(view, text, kind) {
  view.notes.append(element('p', { class: `note ${kind}`, 'data-note': kind }, text));
}

// A new row's elements, still waiting.
export function rowOf(job) {
  const row = element('li', { class: 'result', 'data-file': job.file.name, 'data-state': 'waiting' });
  const head = element('div', { class: 'result-head' });
  const state = element('span', { class: 'state' }, t('row.waiting'));
  // The size comes with the first progress, or once done: a chosen file's
  // size is asked of the system, which for thousands of rows at once
  // cost more than the rest of making them.
  const sizes = element('span', { class: 'sizes' });
  head.append(isolated(job.path, 'name'), state, sizes);
  const progress = element('progress', { max: '1', value: '0',
    'aria-label': t('row.reading', { name: shownName(job.path) }) });
  const messages = element('pre', { class: 'messages', 'data-messages': '', 'aria-label': t('row.messages') });
  const actions = element('div', { class: 'actions' });
  const notes = element('div', { class: 'notes' });
  row.append(head, progress, messages, actions, notes);
  return { job, row, state, sizes, progress, messages, actions, notes, open: null, href: null, player: null,
    complete: null };
}

// The row of a job just done: its messages, outcome, download and share,
// or what went wrong.
export function showDone(view, job, line, href) {
  const { row } = view;
  showMessages(view.messages, job.messages);
  // A finished row has nothing left to read, and no bar to announce.
  view.progress.remove();
  view.progress = null;
  view.state.textContent = t(`row.${job.outcome}`);
  row.dataset.outcome = job.outcome;
  row.dataset.ok = job.blob ? 'true' : 'false';
  row.dataset.inBytes = String(job.inSize);
  if (job.blob) {
    row.dataset.outBytes = String(job.outSize);
    // Milliseconds of each stage in the worker, for the benchmark.
    if (job.timings) row.dataset.timings = JSON.stringify(job.timings);
    view.sizes.textContent = t('row.sizes', { in: formatBytes(job.inSize), out: formatBytes(job.outSize) });
    view.href = href;
    const link = element('a', { class: 'button', download: job.outName, href: view.href });
    link.append(...aroundName('row.download', isolated(job.outName)));
    view.actions.append(link);
    addShare(view, job);
  }
  if (job.problem) {
    addNote(view, job.problem.text, 'error');
    // A script's own words, for whoever looks into the page; never shown.
    if (job.problem.detail) row.dataset.detail = job.problem.detail;
  }
  if (job.outcome === 'failed') line.failed(shownName(job.path), job.unreadable);
  addOpen(view);
  row.dataset.state = 'done';
}

// The row's song, once read: unplayable in words, else its picture (drawn
// by the rows' watch, near the screen only); its inspector and player are
// left to view.complete(), which gives the player.
export function showPicture(view, job, pictures) {
  const { row } = view;
  const pic = job.picture;
  row.dataset.playable = pic.playable ? 'true' : 'false';
  if (!job.blob) return;
  if (!pic.playable) {
    view.state.textContent = t('row.not-playable', { state: view.state.textContent });
    addNote(view, t('row.not-midi', { reason: pic.reason }), 'not-midi');
    return;
  }
  view.complete = showSong(view, job, pic, {
    note: (text, kind) => addNote(view, text, kind),
    isolated,
    draw(canvas) {
      pictures.add(row, canvas, pic, () => row.dataset.playing === 'true');
      return () => pictures.geometry(row);
    },
    playing(isPlaying) {
      row.dataset.playing = isPlaying ? 'true' : 'false';
    },
  });
}

