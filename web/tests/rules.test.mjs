// Each rule of the page's song reader, held to what the page shows: every
// song of song-rules.mjs, written as a Qel file and converted by the page,
// must give its row, its inspector, its picture and its player the facts
// that the reader's own tests hold it to (web/tests/unit/), so that every
// view of a song tells the same.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSuite, convertFiles } from './harness.mjs';
import { writeInputs } from './inputs.mjs';
import { RULES, songBytes } from './song-rules.mjs';

const suite = browserSuite('rules');

function shown(page) {
  return page.$$eval('#results > li', (items) => items.map((row) => {
    const box = row.querySelector('[data-inspector]');
    const seek = row.querySelector('.player input[type=range]');
    return {
      file: row.dataset.file,
      playable: row.dataset.playable,
      words: Array.from(row.querySelectorAll('[data-note]'), (n) => n.textContent).join(' '),
      drawn: row.querySelector('canvas')?.dataset.notes ?? null,
      inspector: box ? { ...box.dataset } : null,
      inspectorWords: box?.textContent ?? '',
      shownNames: box ? Array.from(box.querySelectorAll('[data-chunk] bdi'), (b) => b.textContent) : [],
      chunks: box ? Array.from(box.querySelectorAll('[data-chunk]'), (c) => ({
        name: c.dataset.name, notes: Number(c.dataset.notes), instrument: c.dataset.instrument,
        channels: c.dataset.channels,
      })) : [],
      length: seek ? Number(seek.max) : null,
    };
  }));
}

test('every rule\'s song shows the same facts in its row, inspector, picture and player', async () => {
  const page = suite.page;
  const paths = writeInputs(suite.dir, RULES.map((rule) => [`${rule.file}.qel`, songBytes(rule.song, 'ABhd')]));
  await convertFiles(page, paths);
  const rows = new Map((await shown(page)).map((row) => [row.file, row]));
  for (const rule of RULES) {
    const row = rows.get(`${rule.file}.qel`);
    const where = `${rule.file} (${rule.why})`;
    if (rule.playable === false) {
      assert.equal(row.playable, 'false', where);
      assert.match(row.words, rule.reason, where);
      continue;
    }
    assert.equal(row.playable, 'true', `${where}: ${row.words}`);
    const facts = row.inspector;
    assert.equal(row.drawn, String(rule.notes), `${where}: notes drawn`);
    assert.deepEqual(row.chunks, rule.tracks, `${where}: tracks`);
    assert.equal(facts.key, rule.key, `${where}: key`);
    assert.equal(facts.timeSignature, rule.timeSignature ?? '4/4', `${where}: time signature`);
    if (rule.tempo !== undefined) assert.equal(Number(facts.tempo), Number(rule.tempo.toFixed(3)), `${where}: tempo`);
    if (rule.seconds !== undefined) {
      assert.ok(Math.abs(Number(facts.seconds) - rule.seconds) < 0.0015, `${where}: ${facts.seconds} s`);
      // The player runs to the same length.
      assert.ok(Math.abs(row.length - rule.seconds) < 0.0015, `${where}: the player's ${row.length} s`);
    }
    // Names are shown stripped of direction marks and overrides, isolated.
    if (rule.shownNames) {
      assert.deepEqual(row.shownNames, rule.shownNames, where);
      assert.doesNotMatch(row.inspectorWords, /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/, where);
    }
    if (rule.others) assert.match(row.inspectorWords, new RegExp(`also chooses ${rule.others.join(', ').replace(/[()]/g, '\\$&')}`), where);
    if (rule.key === 'invalid') assert.match(row.inspectorWords, /the file's key signature is not valid/, where);
    if (rule.stopped) assert.match(row.words, /cannot be read past byte/, where);
    else assert.doesNotMatch(row.words, /cannot be read/, where);
    if (rule.days) assert.match(row.words, new RegExp(`The song lasts ${rule.days.toLocaleString('en')} days: its times look damaged`), where);
  }
});
