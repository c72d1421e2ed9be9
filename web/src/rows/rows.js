// The rows' view: one row for each job of the model, drawn from what the
// model tells, and the batch line above them. It holds no state of the
// jobs, only what each row shows: its elements, its download address and
// its player. What the model tells is drawn once per animation frame
// (frames.js), and each row's picture only near the screen
// (row-pictures.js); every row stays in the page with its attributes.
import { createBatchLine } from './batch-line.js';
import { element } from '../shell/dom.js';
import { createFrameQueue } from './frames.js';
import { shownName } from '../conversion/names.js';
import { createPictures } from './row-pictures.js';
import { showSong } from '../song/song-view.js';
import { formatBytes } from '../shell/words.js';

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
    'aria-label': `Share ${shownName(job.outName)}` }, 'Share');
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

function addNote(view, text, kind) {
  view.notes.append(element('p', { class: `note ${kind}`, 'data-note': kind }, text));
}

// A new row's elements, still waiting.
function rowOf(job) {
  const row = element('li', { class: 'result', 'data-file': job.file.name, 'data-state': 'waiting' });
  const head = element('div', { class: 'result-head' });
  const state = element('span', { class: 'state' }, 'waiting');
  const sizes = element('span', { class: 'sizes' }, `${formatBytes(job.file.size)} in`);
  head.append(isolated(job.path, 'name'), state, sizes);
  const progress = element('progress', { max: '1', value: '0', 'aria-label': `Reading ${shownName(job.path)}` });
  const messages = element('pre', { class: 'messages', 'data-messages': '', 'aria-label': 'Messages of qel2mid' });
  const actions = element('div', { class: 'actions' });
  const notes = element('div', { class: 'notes' });
  row.append(head, progress, messages, actions, notes);
  return { job, row, state, sizes, progress, messages, actions, notes, href: null, player: null, complete: null };
}

// The row of a job just done: its messages, outcome, download and share,
// or what went wrong.
function showDone(view, job, line, href) {
  const { row } = view;
  showMessages(view.messages, job.messages);
  // A finished row has nothing left to read, and no bar to announce.
  view.progress.remove();
  view.progress = null;
  view.state.textContent = OUTCOME_WORDS[job.outcome];
  row.dataset.outcome = job.outcome;
  row.dataset.ok = job.blob ? 'true' : 'false';
  row.dataset.inBytes = String(job.inSize);
  if (job.blob) {
    row.dataset.outBytes = String(job.outSize);
    // Milliseconds of each stage in the worker, for the benchmark.
    if (job.timings) row.dataset.timings = JSON.stringify(job.timings);
    view.sizes.textContent = `${formatBytes(job.inSize)} in, ${formatBytes(job.outSize)} out`;
    view.href = href;
    const link = element('a', { class: 'button', download: job.outName, href: view.href }, 'Download ');
    link.append(isolated(job.outName));
    view.actions.append(link);
    addShare(view, job);
  }
  if (job.problem) {
    addNote(view, job.problem.text, 'error');
    // A script's own words, for whoever looks into the page; never shown.
    if (job.problem.detail) row.dataset.detail = job.problem.detail;
    line.failed(shownName(job.path));
  }
  row.dataset.state = 'done';
}

// The row's song, once read: unplayable in words, else its picture (drawn
// by the rows' watch, near the screen only); its inspector and player are
// left to view.complete(), which gives the player.
function showPicture(view, job, pictures) {
  const { row } = view;
  const pic = job.picture;
  row.dataset.playable = pic.playable ? 'true' : 'false';
  if (!job.blob) return;
  if (!pic.playable) {
    view.state.textContent += ', not playable';
    addNote(view, `The result is not a playable MIDI file: ${pic.reason}. The source was ` +
      'probably not a Qel file, or it is cut short. The result is still offered for download, ' +
      'as the qel2mid command writes it too.', 'not-midi');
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

// What the rows' view keeps between frames.
function rowsState(elements, model, announce) {
  return {
    list: elements.list,
    // What the view keeps for each job's row.
    views: new Map(),
    line: createBatchLine(elements, model, announce),
    pictures: createPictures(),
    // Rows made in this frame, added to the list at its end in one go.
    fresh: document.createDocumentFragment(),
    progressed: new Set(),
    // Each result's download address, made as its result arrives, in the
    // task of the worker's message, rather than in a frame: Chromium asks
    // its browser process for each address and waits for the answer, which
    // in a batch of thousands made most of a frame's work.
    hrefs: new Map(),
    // The newest row whose controls all exist, and the one last scrolled to.
    newest: null,
    shown: null,
    wasCompact: false,
    // Asks for a frame once the batch line, left undrawn, is due.
    lineTimer: 0,
    // Rows were cleared, and the batch line is drawn at once with them.
    cleared: false,
    frames: null,
  };
}

function showProgress(rows, job) {
  const view = rows.views.get(job.id);
  if (!view || !view.progress) return;
  view.progress.max = job.progress.total;
  view.progress.value = job.progress.done;
}

// The frame's work for each change of the model, by its name.
const changes = {
  added(rows, job) {
    const view = rowOf(job);
    rows.fresh.append(view.row);
    rows.views.set(job.id, view);
    rows.line.started();
  },
  converting(rows, job) {
    const view = rows.views.get(job.id);
    if (!view) return;
    view.row.dataset.state = 'converting';
    view.state.textContent = 'converting';
    showProgress(rows, job);
  },
  done(rows, job) {
    const view = rows.views.get(job.id);
    const href = rows.hrefs.get(job.id);
    rows.hrefs.delete(job.id);
    if (view) showDone(view, job, rows.line, href);
  },
  picture(rows, job) {
    const view = rows.views.get(job.id);
    if (!view) return;
    rows.newest = view;
    showPicture(view, job, rows.pictures);
    // The one-line view shows neither inspector nor player, which cost
    // the most of a row to make: they wait until the row is shown in full.
    if (!rows.line.isCompact()) changes.complete(rows, job);
  },
  complete(rows, job) {
    const view = rows.views.get(job.id);
    if (!view || !view.complete) return;
    view.player = view.complete();
    view.complete = null;
  },
};

// The one-line view left: the rows still without their player get it,
// a few a frame.
function shownInFull(rows) {
  for (const view of rows.views.values()) if (view.complete) rows.frames.push(['complete', view.job]);
}

function removed(rows, job) {
  if (rows.hrefs.has(job.id)) URL.revokeObjectURL(rows.hrefs.get(job.id));
  rows.hrefs.delete(job.id);
  const view = rows.views.get(job.id);
  if (!view) return;
  rows.views.delete(job.id);
  if (rows.newest === view) rows.newest = null;
  if (rows.shown === view) rows.shown = null;
  rows.pictures.remove(view.row);
  if (view.player) view.player.dispose();
  if (view.href) URL.revokeObjectURL(view.href);
  view.row.remove();
}

// On a phone the rows run below the screen: the newest result is brought
// into view once its controls exist, so that its Play is on the screen.
function showNewest(rows) {
  const { newest } = rows;
  if (!newest || newest === rows.shown || rows.line.isCompact() ||
    !window.matchMedia('(max-width: 40rem)').matches) return;
  rows.shown = newest;
  newest.row.scrollIntoView({ block: 'nearest' });
}

// The batch line, when a draw was left for later, is drawn once it is due.
function drawLine(rows) {
  const lineDue = rows.line.draw();
  if (lineDue > 0 && !rows.lineTimer) {
    rows.lineTimer = setTimeout(() => {
      rows.lineTimer = 0;
      rows.frames.touch();
    }, lineDue);
  }
}

// The end of each frame: the rows made in it join the list at once, the
// latest progress of each file and the batch line are drawn.
function endOfFrame(rows) {
  if (rows.fresh.childNodes.length > 0) {
    rows.list.append(rows.fresh);
    rows.fresh = document.createDocumentFragment();
  }
  for (const job of rows.progressed) showProgress(rows, job);
  rows.progressed.clear();
  drawLine(rows);
  const compact = rows.line.isCompact();
  if (rows.wasCompact && !compact) shownInFull(rows);
  rows.wasCompact = compact;
  rows.pictures.show(!compact);
  showNewest(rows);
}

// Rows cleared go at once, with the batch line, since the user's click
// asked for it; everything else waits for a frame.
function modelChanged(rows, change, job) {
  if (change === 'progress') {
    rows.progressed.add(job);
    rows.frames.touch();
  } else if (change === 'removed') {
    removed(rows, job);
    rows.cleared = true;
  } else if (change === 'batch' && rows.cleared) {
    rows.cleared = false;
    rows.line.draw(true);
  } else if (change === 'batch') {
    rows.frames.touch();
  } else {
    if (change === 'done' && job.blob) rows.hrefs.set(job.id, URL.createObjectURL(job.blob));
    rows.frames.push([change, job]);
  }
}

export function createRowsView(elements, model, announce) {
  const rows = rowsState(elements, model, announce);
  // A job cleared before its frame came (a small file converts within
  // one) gets no row: its 'added' would make one after its removal.
  rows.frames = createFrameQueue(([change, job]) => {
    if (!job.cleared) changes[change](rows, job);
  }, () => endOfFrame(rows));
  // The view chosen is drawn at the next frame's end.
  elements.compact.addEventListener('change', rows.frames.touch);
  model.subscribe((change, job) => modelChanged(rows, change, job));
}
