// The batch line above the rows, what a screen reader hears of the batch,
// and the compact view with its filter for large batches. The counts are
// the model's; this file only says them.
import { t } from '../i18n/catalogue.js';
import { onLanguageChange } from '../i18n/page-language.js';

// Past this many rows the rows collapse to one line each, until the user
// says otherwise.
const COMPACT_PAST = 50;

// While a batch runs, the line is drawn at most this often. A change to
// it has Chromium lay out the whole page again, every row included, where
// a change inside a one-line row lays out that row alone; drawn with every
// frame, it cost each frame of a batch of 3,000 files a layout of all
// their rows. Once every file is converted and judged it is drawn at once.
const BUSY_GAP_MS = 500;

// Writes only what differs: even the same text written again replaces the
// element's text, which has the page laid out again.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function setHidden(node, hidden) {
  if (node.hidden !== hidden) node.hidden = hidden;
}

// What is said once a batch is done: "60 files converted, 2 not playable".
export function batchWords(c) {
  const parts = [t('batch.converted', { n: c.converted + c.warned })];
  if (c.warned > 0) parts.push(t('batch.warned', { n: c.warned }));
  if (c.unplayable > 0) parts.push(t('batch.unplayable', { n: c.unplayable }));
  if (c.failed > 0) parts.push(t('batch.failed', { n: c.failed }));
  return parts.join(t('list.separator'));
}

// What is said of the files that failed since it was last said: each
// failed one is [name, whether it could not be read].
function failureWords(failures) {
  if (failures.length > 1) return t('batch.files-failed', { n: failures.length });
  const [name, unreadable] = failures[0];
  return t(unreadable ? 'batch.unreadable' : 'batch.file-failed', { name });
}

// The counts on the batch line, its progress bar, the filter's choices and
// the buttons that a batch in that state offers; only what differs is
// written, since every write has the browser lay the rows out again.
function showCounts({ label, progress, downloadAll, saveFolder, clearButton, tools, show }, c, anyResult) {
  if (progress.max !== Math.max(1, c.total)) progress.max = Math.max(1, c.total);
  if (progress.value !== c.finished) progress.value = c.finished;
  setText(label, c.total === 0
    ? t('batch.none')
    : t('batch.line', { n: c.total, finished: c.finished, converted: c.converted, warned: c.warned,
      failed: c.failed, unplayable: c.unplayable }));
  setHidden(downloadAll, !(c.total > 1 && c.finished === c.total && anyResult()));
  // Offered with "Download all", where the browser can write to a folder.
  if (saveFolder) setHidden(saveFolder, downloadAll.hidden);
  setHidden(clearButton, c.finished === 0);
  setHidden(tools, c.total === 0);
  setText(show.options[1], t('results.show-failed', { n: c.failed }));
  setText(show.options[2], t('results.show-unplayable', { n: c.unplayable }));
}

export function createBatchLine(elements, model, announce) {
  const { list, compact, show } = elements;
  let complete = true;
  let compactChosen = false;
  const failedNames = [];

  compact.addEventListener('change', () => {
    compactChosen = true;
    list.classList.toggle('compact', compact.checked);
  });
  show.addEventListener('change', () => {
    list.dataset.show = show.value;
  });

  let drawnAt = -Infinity;

  // Draws the line, unless a batch is under way and the line was drawn
  // less than BUSY_GAP_MS ago (force draws it whatever the time). Returns 0
  // once drawn, else in how many milliseconds to ask again.
  function draw(force = false) {
    const c = model.counts();
    const now = performance.now();
    const settled = c.total === 0 || c.judged === c.total;
    const early = drawnAt + BUSY_GAP_MS - now;
    if (!force && !settled && early > 0) return early;
    drawnAt = now;
    showCounts(elements, c, () => model.results().length > 0);
    if (!compactChosen && compact.checked !== c.total > COMPACT_PAST) {
      compact.checked = c.total > COMPACT_PAST;
      list.classList.toggle('compact', compact.checked);
    }
    say(c);
    return 0;
  }
  // The line's words, in the page's language now: written as the page
  // opens and again at once in a newly chosen language. Only the words:
  // the time of the last drawing, which spaces the drawings of a batch,
  // and the compact view are left as they are.
  const rewrite = () => showCounts(elements, model.counts(), () => model.results().length > 0);
  onLanguageChange(rewrite);
  rewrite();

  // The batch's counts, once every file is converted and judged.
  function say(c) {
    const done = c.total > 0 && c.judged === c.total;
    if (done && !complete) announce(batchWords(c));
    complete = done || c.total === 0;
  }

  return {
    draw,
    // A file was added: the batch is under way again.
    started() {
      complete = false;
    },
    // A file failed (unreadable: it could not be read); the failures of
    // a frame are said at its end, while the batch runs, without waiting
    // for the line's next drawing.
    failed(name, unreadable) {
      failedNames.push([name, unreadable]);
    },
    sayFailures() {
      if (failedNames.length === 0) return;
      announce(failureWords(failedNames));
      failedNames.length = 0;
    },
    isCompact: () => compact.checked,
  };
}
