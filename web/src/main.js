// The page: takes files, has the worker convert them one after another,
// and shows a row for each with the tool's messages, a download, a
// piano-roll picture and a player.
import { chosenFolder, droppedFiles } from './folder.js';
import { midiName, uniqueNames } from './names.js';
import { drawPianoRoll, trackColour } from './pianoroll.js';
import { playNotes } from './synth.js';

const $ = (id) => document.getElementById(id);
const resultsList = $('results');
const batchProgress = $('batch-progress');
const batchLabel = $('batch-label');
const status = $('status');
const downloadAll = $('download-all');

// Every file given so far, in order, with what became of it.
const jobs = [];
const queue = [];
let worker = null;
let running = null;
let nextId = 1;

function formatBytes(n) {
  if (n < 1024) return `${n} bytes`;
  if (n < 1 << 20) return `${(n / 1024).toFixed(1)} KiB`;
  return `${(n / (1 << 20)).toFixed(1)} MiB`;
}

function element(tag, attributes = {}, text = '') {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (text) e.textContent = text;
  return e;
}

function updateBatch() {
  const finished = jobs.filter((job) => job.finished).length;
  batchProgress.max = Math.max(1, jobs.length);
  batchProgress.value = finished;
  batchLabel.textContent =
    jobs.length === 0 ? 'No files yet' : `${finished} of ${jobs.length} files converted`;
  const ready = jobs.filter((job) => job.blob);
  downloadAll.hidden = !(jobs.length > 1 && finished === jobs.length && ready.length > 0);
}

function makeRow(job) {
  const row = element('li', { class: 'result', 'data-file': job.file.name, 'data-state': 'waiting' });
  const head = element('div', { class: 'result-head' });
  head.append(element('span', { class: 'name' }, job.path));
  job.stateText = element('span', { class: 'state' }, 'waiting');
  head.append(job.stateText);
  job.sizes = element('span', { class: 'sizes' }, `${formatBytes(job.file.size)} in`);
  head.append(job.sizes);
  row.append(head);
  job.progress = element('progress', { max: '1', value: '0', 'aria-label': `Reading ${job.path}` });
  row.append(job.progress);
  job.messages = element('pre', { class: 'messages', 'data-messages': '', 'aria-label': 'Messages of qel2mid' });
  row.append(job.messages);
  job.row = row;
  resultsList.append(row);
}

function addFiles(items) {
  for (const { file, path } of items) {
    const job = { id: nextId, file, path, finished: false, blob: null };
    nextId += 1;
    jobs.push(job);
    makeRow(job);
    queue.push(job);
  }
  status.textContent = items.length === 0 ? 'No .qel files were found there.' : '';
  updateBatch();
  pump();
}

function startWorker() {
  worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = (event) => {
    const data = event.data;
    const job = jobs.find((j) => j.id === data.id);
    if (!job) return;
    if (data.type === 'progress') {
      job.progress.max = data.total;
      job.progress.value = data.done;
      return;
    }
    finish(job, data);
  };
  // A worker that dies (out of memory, say) takes only its file with it.
  worker.onerror = (event) => {
    event.preventDefault();
    const job = running;
    worker.terminate();
    worker = null;
    if (job) {
      finish(job, {
        ok: false,
        messages: '',
        failure: `The browser ran out of memory or failed while converting ${job.file.name}. ` +
          'Convert it with the qel2mid command instead.',
      });
    }
  };
}

function pump() {
  if (running || queue.length === 0) return;
  if (worker === null) startWorker();
  running = queue.shift();
  running.row.dataset.state = 'converting';
  running.stateText.textContent = 'converting';
  running.progress.max = Math.max(1, running.file.size);
  worker.postMessage({ id: running.id, file: running.file });
}

function note(row, text, kind) {
  const p = element('p', { class: `note ${kind}`, 'data-note': kind }, text);
  if (kind === 'error') p.setAttribute('role', 'alert');
  row.append(p);
}

function finish(job, data) {
  const row = job.row;
  job.messages.textContent = data.messages || '';
  job.progress.value = job.progress.max;
  if (data.ok) {
    job.blob = data.blob;
    const name = midiName(job.file.name);
    job.outName = name;
    job.sizes.textContent = `${formatBytes(data.inSize)} in, ${formatBytes(data.outSize)} out`;
    job.stateText.textContent = 'converted';
    const link = element('a', { class: 'button', download: name, href: URL.createObjectURL(data.blob) },
      `Download ${name}`);
    row.append(link);
    showPicture(job, data.picture);
  } else {
    job.stateText.textContent = 'failed';
    if (data.tooLarge) note(row, data.tooLarge, 'error');
    if (data.failure) note(row, data.failure, 'error');
  }
  row.dataset.ok = data.ok ? 'true' : 'false';
  // Milliseconds of each stage in the worker, for the benchmark.
  if (data.timings) row.dataset.timings = JSON.stringify(data.timings);
  row.dataset.inBytes = String(data.inSize);
  if (data.ok) row.dataset.outBytes = String(data.outSize);
  job.finished = true;
  row.dataset.state = 'done';
  running = running === job ? null : running;
  updateBatch();
  pump();
}

function showPicture(job, picture) {
  const row = job.row;
  if (!picture.playable) {
    note(row, `The result is not a playable MIDI file: ${picture.reason}. The source was ` +
      'probably not a Qel file, or it is cut short. The result is still offered for download, ' +
      'as the qel2mid command writes it too.', 'not-midi');
    return;
  }
  if (picture.notes.count === 0) {
    note(row, 'The result is a MIDI file with no notes to draw or play.', 'info');
  }
  const figure = element('figure', { class: 'roll' });
  const frame = element('div', { class: 'roll-frame' });
  const canvas = element('canvas', {
    class: 'piano-roll',
    role: 'img',
    'aria-label': `Piano roll of ${job.outName}: ${picture.notes.count} notes in ` +
      `${picture.tracks.length} tracks over ${picture.seconds.toFixed(1)} seconds`,
  });
  const cursor = element('div', { class: 'cursor', hidden: '' });
  frame.append(canvas, cursor);
  figure.append(frame);
  const legend = element('figcaption', { class: 'legend' });
  const used = new Set(picture.notes.track);
  picture.tracks.forEach((name, index) => {
    if (!used.has(index)) return;
    const key = element('span', { class: 'key' });
    key.style.background = trackColour(index);
    const item = element('span', { class: 'legend-item' });
    item.append(key, document.createTextNode(name || `Track ${index + 1}`));
    legend.append(item);
  });
  figure.append(legend);
  row.append(figure);
  const geometry = drawPianoRoll(canvas, picture);
  if (picture.notes.count > 0) addPlayer(job, picture, geometry, cursor);
}

let playing = null;

function addPlayer(job, picture, geometry, cursor) {
  const controls = element('div', { class: 'player' });
  const play = element('button', { type: 'button', class: 'play' }, 'Play');
  play.setAttribute('aria-label', `Play ${job.outName}`);
  const stop = element('button', { type: 'button', class: 'stop', disabled: '' }, 'Stop');
  stop.setAttribute('aria-label', `Stop ${job.outName}`);
  controls.append(play, stop);
  job.row.append(controls);

  let frame = 0;
  const ended = () => {
    cancelAnimationFrame(frame);
    cursor.hidden = true;
    play.disabled = false;
    stop.disabled = true;
    job.row.dataset.playing = 'false';
    if (playing && playing.job === job) playing = null;
  };
  play.addEventListener('click', async () => {
    if (playing) playing.player.stop();
    const player = playNotes(picture.notes, ended);
    playing = { job, player };
    play.disabled = true;
    stop.disabled = false;
    stop.focus();
    const state = await player.started;
    job.row.dataset.playing = state === 'running' ? 'true' : 'false';
    cursor.hidden = false;
    const move = () => {
      const t = Math.min(player.position(), geometry.seconds);
      cursor.style.transform = `translateX(${geometry.left + (t / geometry.seconds) * geometry.width}px)`;
      job.row.dataset.voices = String(player.scheduled());
      frame = requestAnimationFrame(move);
    };
    move();
  });
  stop.addEventListener('click', () => {
    if (playing && playing.job === job) playing.player.stop();
    play.focus();
  });
}

function zipAll() {
  const ready = jobs.filter((job) => job.blob);
  const names = uniqueNames(ready.map((job) => midiName(job.path)));
  downloadAll.disabled = true;
  status.textContent = `Packing ${ready.length} files…`;
  const zipper = new Worker(new URL('./zip-worker.js', import.meta.url), { type: 'module' });
  zipper.onmessage = (event) => {
    zipper.terminate();
    downloadAll.disabled = false;
    if (!event.data.ok) {
      status.textContent = `The files could not be packed: ${event.data.reason}`;
      return;
    }
    status.textContent = `${ready.length} files packed into qel2mid-results.zip.`;
    const link = element('a', { download: 'qel2mid-results.zip', href: URL.createObjectURL(event.data.blob) });
    link.id = 'zip-link';
    const old = $('zip-link');
    if (old) old.remove();
    link.hidden = true;
    document.body.append(link);
    link.click();
  };
  zipper.onerror = (event) => {
    event.preventDefault();
    zipper.terminate();
    downloadAll.disabled = false;
    status.textContent = 'The files could not be packed: the browser ran out of memory.';
  };
  zipper.postMessage({ entries: ready.map((job, k) => ({ name: names[k], blob: job.blob })) });
}

const dropZone = $('drop-zone');
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    dropZone.classList.add('dragging');
  });
}
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dropZone.classList.remove('dragging');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  try {
    addFiles(await droppedFiles(event.dataTransfer));
  } catch (error) {
    status.textContent = `The dropped files could not be read: ${error.message}`;
  }
});
$('file-input').addEventListener('change', (event) => {
  addFiles(Array.from(event.target.files).map((file) => ({ file, path: file.name })));
  event.target.value = '';
});
$('folder-input').addEventListener('change', (event) => {
  addFiles(chosenFolder(event.target.files));
  event.target.value = '';
});
downloadAll.addEventListener('click', zipAll);

// Whatever goes wrong is said in words on the page, never as a script
// error thrown at the user.
window.addEventListener('error', (event) => {
  status.textContent = `Something went wrong on this page: ${event.message}`;
});
window.addEventListener('unhandledrejection', (event) => {
  event.preventDefault();
  status.textContent = `Something went wrong on this page: ${event.reason}`;
});
