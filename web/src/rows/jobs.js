// The page's model: every file given so far, in order, and what became of
// it. It owns the queue and hands one file at a time to the converter; it
// knows nothing of the page's elements, and tells whoever listens what
// changed, so that the view draws it.
//
// A job's life: waiting, then converting (with progress), then done with
// an outcome ("converted", "warned" when the tool printed its header
// warning, or "failed"); a converted job later gets its picture, which
// says whether the result is a playable MIDI file and holds its notes.

import { midiName, savedName } from '../conversion/names.js';

// The result of a conversion, as the converter reports it, into an
// outcome that the view can say in words.
function outcomeOf(result) {
  if (!result.ok) return 'failed';
  return result.warned ? 'warned' : 'converted';
}

// A job for a file just given; path is its name within a chosen folder.
function newJob(id, file, path) {
  return {
    id,
    file,
    path,
    // The download's name: the source's, with .mid for .qel, as the
    // browser saves it (savedName).
    outName: savedName(midiName(file.name)),
    // Its name in "Download all": the path within a chosen folder.
    zipPath: midiName(path),
    state: 'waiting',
    // Set once "Clear results" has let it go.
    cleared: false,
    // Its total comes with the converter's first progress: a chosen
    // file's size is asked of the system each time, which for thousands
    // of files at once held the page for half a second.
    progress: { done: 0, total: 1 },
    outcome: null,
    messages: '',
    problem: null,
    blob: null,
    picture: null,
  };
}

// The job done, with what the converter reports.
function settle(job, result) {
  job.state = 'done';
  job.outcome = outcomeOf(result);
  job.messages = result.messages || '';
  job.problem = result.problem || null;
  // The file could not be read: the tool's own message says so, and the
  // status line too.
  job.unreadable = Boolean(result.unreadable);
  job.inSize = result.inSize ?? job.file.size;
  if (result.ok) {
    job.blob = result.blob;
    job.outSize = result.outSize;
    job.timings = result.timings || null;
  }
  job.progress = { done: job.progress.total, total: job.progress.total };
}

// How many files were given and what became of them, for the batch line:
// judged counts the finished files whose result was judged (playable or
// not), unplayable the converted ones that MIDI readers would not play.
function countJobs(jobs) {
  const counts = { total: jobs.length, finished: 0, converted: 0, warned: 0, failed: 0, judged: 0, unplayable: 0 };
  for (const job of jobs) {
    if (job.state !== 'done') continue;
    counts.finished += 1;
    counts[job.outcome] += 1;
    if (!job.picture) continue;
    counts.judged += 1;
    if (job.blob && !job.picture.playable) counts.unplayable += 1;
  }
  return counts;
}

function tell(model, change, job) {
  for (const listener of model.listeners) listener(change, job);
}

// The converter is handed this many files at a time: a message each way
// for every file kept the page's thread busy in a batch of thousands.
const BATCH_FILES = 100;

// Starts the next jobs in line, when none is converting.
function pump(model) {
  if (model.running || model.queue.length === 0) return;
  const batch = model.queue.splice(0, BATCH_FILES);
  model.running = batch;
  for (const job of batch) {
    job.state = 'converting';
    tell(model, 'converting', job);
  }
  model.converter
    .convert(batch.map((job) => job.file), {
      onProgress(index, done, total) {
        batch[index].progress = { done, total };
        tell(model, 'progress', batch[index]);
      },
      onResults(from, results) {
        results.forEach((result, k) => finish(model, batch[from + k], result));
      },
    })
    .then((settled) => {
      model.running = null;
      // Files left by a converter that died go first in line again.
      model.queue.unshift(...batch.slice(settled));
      pump(model);
    });
}

// The song of a converted job, read off the page's thread; a job that
// failed has none.
function readSong(model, job, result) {
  if (!result.ok) {
    job.picture = { playable: false, reason: null };
    tell(model, 'picture', job);
    return;
  }
  model.converter.picture(result.blob, result.rewrites, result.bytes).then((picture) => {
    job.picture = picture;
    if (job.cleared) return;
    tell(model, 'picture', job);
    tell(model, 'batch', null);
  });
}

// Only finished jobs are cleared, so the job that finishes here is still
// the model's.
function finish(model, job, result) {
  settle(job, result);
  tell(model, 'done', job);
  tell(model, 'batch', null);
  readSong(model, job, result);
}

export function createJobs(converter) {
  const model = { converter, jobs: [], queue: [], listeners: new Set(), running: null, nextId: 1 };
  return {
    // listener(change, job): change is 'added', 'converting', 'progress',
    // 'done', 'picture', 'removed' or 'batch' (job null).
    subscribe(listener) {
      model.listeners.add(listener);
      return () => model.listeners.delete(listener);
    },

    // items: [{ file, path }], path being the name within a chosen folder.
    add(items) {
      for (const { file, path } of items) {
        const job = newJob(model.nextId, file, path);
        model.nextId += 1;
        model.jobs.push(job);
        model.queue.push(job);
        tell(model, 'added', job);
      }
      tell(model, 'batch', null);
      pump(model);
    },

    // Forgets every finished job; those still waiting or converting stay.
    clearFinished() {
      const finished = model.jobs.filter((j) => j.state === 'done');
      model.jobs = model.jobs.filter((j) => j.state !== 'done');
      for (const job of finished) {
        // Views may still hold changes of it for a later frame.
        job.cleared = true;
        tell(model, 'removed', job);
      }
      tell(model, 'batch', null);
    },

    // How many files were given and what became of them (countJobs).
    counts: () => countJobs(model.jobs),

    // The jobs whose bytes can be downloaded, in order.
    results() {
      return model.jobs.filter((job) => job.blob);
    },
  };
}
