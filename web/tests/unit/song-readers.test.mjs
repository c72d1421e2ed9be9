// The page's song readers with workers made here: a worker that dies
// fails only the song it was reading, one that never answers is ended
// once the song's time is up, and every other song of the batch, queued
// behind them, is still read, by a new worker where its own was lost.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { songReaders } from '../../src/shell/song-readers.js';

// A worker that reads a song by what its blob asks: 'ok' answers, 'die'
// tells what it judged and dies, 'hang' tells it and never answers.
function fakeWorkers() {
  const made = [];
  const start = async () => {
    const worker = {
      ended: false,
      terminate() {
        worker.ended = true;
      },
      postMessage({ id, blob }) {
        setTimeout(() => {
          if (worker.ended) return;
          worker.onmessage({ data: { id, type: 'judged', judged: { playable: true, name: blob.name } } });
          if (blob.does === 'die') worker.onerror({ preventDefault() {} });
          else if (blob.does === 'ok') worker.onmessage({ data: { id, type: 'song', picture: { playable: true, notes: blob.name } } });
        }, 5);
      },
    };
    made.push(worker);
    return worker;
  };
  return { start, made };
}

test('a reader that dies or hangs fails its song alone, and the batch behind it is read', async () => {
  const { start, made } = fakeWorkers();
  const read = songReaders(start, { readers: 2, seconds: 0.3 });
  const batch = ['a ok', 'b die', 'c ok', 'd hang', 'e ok', 'f die', 'g ok', 'h ok'].map((s) => {
    const [name, does] = s.split(' ');
    return { name, does };
  });
  const songs = await Promise.all(batch.map((blob) => read(blob, null, null)));
  batch.forEach((blob, k) => {
    if (blob.does === 'ok') assert.deepEqual(songs[k], { playable: true, notes: blob.name }, blob.name);
    else assert.deepEqual(songs[k], { playable: true, name: blob.name, tooLarge: true }, blob.name);
  });
  // The workers that died or hung were ended, and new ones read on.
  assert.equal(made.filter((w) => w.ended).length, 3);
  assert.ok(made.length > 3, `${made.length} workers`);
});
