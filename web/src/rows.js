// The rows' view: one row for each job of the model, drawn from what the
// model tells, and the batch line above them. It holds no state of the
// jobs, only what each row shows: its elements, its download address and
// its player.
import { element } from './dom.js';
import { showSong } from './song-view.js';
import { formatBytes, plural } from './words.js';

// A name as the user gave it, isolated from the text around it, so that
// a name in a right-to-left script, or one holding direction marks, never
// reorders what follows it.
function isolated(text, className) {
  return element('bdi', className ? { class: className } : {}, text);
}

// Phones share a file with other apps; where the browser says it can
// share this one, a button offers it.
function addShare(view, job) {
  if (typeof navigator.canShare !== 'function') return;
  const file = new File([job.blob], job.outName, { type: 'audio/midi' });
  let can = false;
  try {
    can = navigator.canShare({ files: [file] });
  } catch {
    can = false;
  }
  if (!can) return;
  const share = element('button', { type: 'button', class: 'secondary share', 'aria-label': `Share ${job.outName}` },
    'Share');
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

const OUTCOME_WORDS = {
  converted: 'converted',
  warned: 'converted with a warning',
  failed: 'failed',
};

export function createRowsView({ list, batchLabel, batchProgress, downloadAll, clearButton }, model) {
  // What the view keeps for each job's row.
  const views = new Map();
  let newest = null;

  function note(view, text, kind) {
    const p = element('p', { class: `note ${kind}`, 'data-note': kind }, text);
    if (kind === 'error') p.setAttribute('role', 'alert');
    view.notes.append(p);
  }

  function added(job) {
    const row = element('li', { class: 'result', 'data-file': job.file.name, 'data-state': 'waiting' });
    const head = element('div', { class: 'result-head' });
    const state = element('span', { class: 'state' }, 'waiting');
    const sizes = element('span', { class: 'sizes' }, `${formatBytes(job.file.size)} in`);
    head.append(isolated(job.path, 'name'), state, sizes);
    const progress = element('progress', { max: '1', value: '0', 'aria-label': `Reading ${job.path}` });
    const messages = element('pre', { class: 'messages', 'data-messages': '', 'aria-label': 'Messages of qel2mid' });
    const actions = element('div', { class: 'actions' });
    const notes = element('div', { class: 'notes' });
    row.append(head, progress, messages, actions, notes);
    list.append(row);
    views.set(job.id, { row, state, sizes, progress, messages, actions, notes, href: null, player: null });
  }

  function showProgress(job) {
    const view = views.get(job.id);
    view.progress.max = job.progress.total;
    view.progress.value = job.progress.done;
  }

  function converting(job) {
    const view = views.get(job.id);
    view.row.dataset.state = 'converting';
    view.state.textContent = 'converting';
    showProgress(job);
  }

  function done(job) {
    const view = views.get(job.id);
    const { row } = view;
    showMessages(view.messages, job.messages);
    showProgress(job);
    view.state.textContent = OUTCOME_WORDS[job.outcome];
    row.dataset.outcome = job.outcome;
    row.dataset.ok = job.blob ? 'true' : 'false';
    row.dataset.inBytes = String(job.inSize);
    if (job.blob) {
      row.dataset.outBytes = String(job.outSize);
      // Milliseconds of each stage in the worker, for the benchmark.
      if (job.timings) row.dataset.timings = JSON.stringify(job.timings);
      view.sizes.textContent = `${formatBytes(job.inSize)} in, ${formatBytes(job.outSize)} out`;
      view.href = URL.createObjectURL(job.blob);
      view.actions.append(element('a', { class: 'button', download: job.outName, href: view.href },
        `Download ${job.outName}`));
      addShare(view, job);
    }
    if (job.problem) {
      note(view, job.problem.text, 'error');
      // A script's own words, for whoever looks into the page; never shown.
      if (job.problem.detail) row.dataset.detail = job.problem.detail;
    }
    row.dataset.state = 'done';
    newest = view;
    showNewest();
  }

  // On a phone the rows run below the screen: the newest result is brought
  // into view as it comes, and again when a picture above it pushes it on.
  function showNewest() {
    if (newest && window.matchMedia('(max-width: 40rem)').matches) newest.row.scrollIntoView({ block: 'nearest' });
  }

  function picture(job) {
    const view = views.get(job.id);
    const { row } = view;
    const pic = job.picture;
    row.dataset.playable = pic.playable ? 'true' : 'false';
    if (!job.blob) return;
    if (!pic.playable) {
      note(view, `The result is not a playable MIDI file: ${pic.reason}. The source was ` +
        'probably not a Qel file, or it is cut short. The result is still offered for download, ' +
        'as the qel2mid command writes it too.', 'not-midi');
      return;
    }
    view.player = showSong(view, job, pic, {
      note: (text, kind) => note(view, text, kind),
      isolated,
      shown: showNewest,
      playing(isPlaying) {
        row.dataset.playing = isPlaying ? 'true' : 'false';
      },
    });
  }

  function removed(job) {
    const view = views.get(job.id);
    if (!view) return;
    views.delete(job.id);
    if (newest === view) newest = null;
    if (view.player) view.player.dispose();
    if (view.href) URL.revokeObjectURL(view.href);
    view.row.remove();
  }

  function batch() {
    const c = model.counts();
    batchProgress.max = Math.max(1, c.total);
    batchProgress.value = c.finished;
    batchLabel.textContent = c.total === 0
      ? 'No files yet'
      : `${c.finished} of ${plural(c.total, 'file')} done: ${c.converted} converted, ` +
        `${c.warned} converted with a warning, ${c.failed} failed`;
    downloadAll.hidden = !(c.total > 1 && c.finished === c.total && model.results().length > 0);
    clearButton.hidden = c.finished === 0;
  }

  const handlers = { added, converting, progress: showProgress, done, picture, removed, batch };
  model.subscribe((change, job) => handlers[change](job));
}
