// The batch line above the rows, what a screen reader hears of the batch,
// and the compact view with its filter for large batches. The counts are
// the model's; this file only says them.
import { plural } from './words.js';

// Past this many rows the rows collapse to one line each, until the user
// says otherwise.
const COMPACT_PAST = 50;

// What is said once a batch is done: "60 files converted, 2 not playable".
export function batchWords(c) {
  const parts = [`${plural(c.converted + c.warned, 'file')} converted`];
  if (c.warned > 0) parts.push(`${c.warned} with a warning`);
  if (c.unplayable > 0) parts.push(`${c.unplayable} not playable`);
  if (c.failed > 0) parts.push(`${c.failed} failed`);
  return parts.join(', ');
}

export function createBatchLine(elements, model, announce) {
  const { list, label, progress, downloadAll, clearButton, tools, compact, show } = elements;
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

  function draw() {
    const c = model.counts();
    progress.max = Math.max(1, c.total);
    progress.value = c.finished;
    label.textContent = c.total === 0
      ? 'No files yet'
      : `${c.finished} of ${plural(c.total, 'file')} done: ${c.converted} converted, ` +
        `${c.warned} converted with a warning, ${c.failed} failed, ${c.unplayable} not playable`;
    downloadAll.hidden = !(c.total > 1 && c.finished === c.total && model.results().length > 0);
    clearButton.hidden = c.finished === 0;
    tools.hidden = c.total === 0;
    show.options[1].textContent = `failed ones (${c.failed})`;
    show.options[2].textContent = `not playable ones (${c.unplayable})`;
    if (!compactChosen && compact.checked !== c.total > COMPACT_PAST) {
      compact.checked = c.total > COMPACT_PAST;
      list.classList.toggle('compact', compact.checked);
    }
    say(c);
  }

  // Failures as they come, gathered per frame, then the batch's counts
  // once every file is converted and judged.
  function say(c) {
    const done = c.total > 0 && c.judged === c.total;
    if (done && !complete) {
      failedNames.length = 0;
      announce(batchWords(c));
    } else if (failedNames.length > 0) {
      announce(failedNames.length === 1 ? `${failedNames[0]} failed.` : `${failedNames.length} files failed.`);
      failedNames.length = 0;
    }
    complete = done || c.total === 0;
  }

  return {
    draw,
    // A file was added: the batch is under way again.
    started() {
      complete = false;
    },
    failed(name) {
      failedNames.push(name);
    },
    isCompact: () => compact.checked,
  };
}
