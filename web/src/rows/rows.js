// The rows' view: one row for each job of the model, drawn from what the
// model tells, and the batch line above them. It holds no state of the
// jobs, only what each row shows: its elements, its download address and
// its player. What the model tells is drawn once per animation frame
// (frames.js), and each row's picture only near the screen
// (row-pictures.js); every row stays in the page with its attributes.
import { createBatchLine } from './batch-line.js';
import { createFrameQueue } from './frames.js';
import { rowOf, setOpen, showDone, showPicture } from './row.js';
import { createPictures } from './row-pictures.js';
import { formatBytes } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

// What the rows' view keeps between frames.
function rowsState(elements, model, announce) {
  return {
    list: elements.list,
    // What the view keeps for each job's row.
    views: new Map(),
    // The same views by their row element, for the clicks in the list.
    byRow: new WeakMap(),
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
  if (!view.sizes.textContent) view.sizes.textContent = t('row.size-in', { in: formatBytes(job.progress.total) });
}

// The frame's work for each change of the model, by its name.
const changes = {
  added(rows, job) {
    const view = rowOf(job);
    rows.fresh.append(view.row);
    rows.views.set(job.id, view);
    rows.byRow.set(view.row, view);
    rows.line.started();
  },
  converting(rows, job) {
    const view = rows.views.get(job.id);
    // A small file is often done before its frame comes: its row goes
    // from waiting to done, and the frame spends nothing on a state that
    // no one would see.
    if (!view || job.state === 'done') return;
    view.row.dataset.state = 'converting';
    view.state.textContent = t('row.converting');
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
    // The newest is the last row of those read, whatever order the song
    // readers answer in.
    if (!rows.newest || rows.newest.job.id < job.id) rows.newest = view;
    showPicture(view, job, rows.pictures);
    // The one-line view shows neither inspector nor player, which cost
    // the most of a row to make: they wait until the row is shown in full.
    if (!rows.line.isCompact() || view.row.classList.contains('open')) changes.complete(rows, job);
  },
  complete(rows, job) {
    const view = rows.views.get(job.id);
    if (!view || !view.complete) return;
    view.player = view.complete();
    view.complete = null;
  },
};

// A one-line row's Open was clicked: it opens in place to its full view,
// its inspector and player made then, or closes back to its line.
function openClicked(rows, event) {
  const button = event.target.closest('button.open-row');
  if (!button) return;
  const view = rows.byRow.get(button.closest('li'));
  if (!view) return;
  setOpen(view, !view.row.classList.contains('open'));
  if (view.row.classList.contains('open')) changes.complete(rows, view.job);
  rows.pictures.opened(view.row);
}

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
  rows.line.sayFailures();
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
  elements.list.addEventListener('click', (event) => openClicked(rows, event));
  model.subscribe((change, job) => modelChanged(rows, change, job));
}
