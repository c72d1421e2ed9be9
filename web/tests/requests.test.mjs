// No request leaves for another origin, from the page or from any of its
// workers, whatever the server sends: the workers start from blob:
// addresses and so keep the page's policy. A probe server on another port
// counts whatever reaches it.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { test } from 'node:test';
import { convertFiles, openPage, workDir } from './harness.mjs';
import { random, tagRich, writeInputs } from './inputs.mjs';

const dir = workDir('requests');

test('a probe on another port hears nothing from the page or its workers', async () => {
  const hits = [];
  const probe = createServer((request, response) => {
    hits.push(request.url);
    response.writeHead(200, { 'access-control-allow-origin': '*' }).end('heard');
  });
  await new Promise((done) => probe.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${probe.address().port}/`;
  const browser = await openPage();
  try {
    const { page } = browser;
    const paths = writeInputs(dir, [['a.qel', tagRich(random(1), 4000)], ['b.qel', tagRich(random(2), 4000)]]);
    await convertFiles(page, paths);
    // The page's own attempts: a fetch, an image and a script.
    const fromPage = await page.evaluate(async (to) => {
      const outcomes = [];
      outcomes.push(await fetch(`${to}fetch`).then(() => 'reached', () => 'blocked'));
      outcomes.push(await new Promise((done) => {
        const img = new Image();
        img.onload = () => done('reached');
        img.onerror = () => done('blocked');
        img.src = `${to}image`;
      }));
      return outcomes;
    }, url);
    assert.deepEqual(fromPage, ['blocked', 'blocked']);
    // Each of the page's lasting workers tries a fetch of its own.
    const workers = page.workers();
    assert.ok(workers.length >= 2, `the page runs ${workers.length} workers`);
    for (const worker of workers) {
      assert.match(worker.url(), /^blob:/, 'a worker started from its own address');
      const outcome = await worker
        .evaluate((to) => fetch(`${to}worker`).then(() => 'reached', () => 'blocked'), url)
        .catch(() => 'ended');
      assert.notEqual(outcome, 'reached', `${worker.url()} reached the probe`);
    }
    assert.deepEqual(hits, [], 'requests reached the probe');
    // The browser notes each refusal; nothing else went wrong.
    const others = browser.problems.filter((p) => !/Content Security Policy/.test(p));
    assert.deepEqual(others, []);
    const tried = browser.foreignRequests().filter((u) => !u.startsWith(url));
    assert.deepEqual(tried, []);
  } finally {
    await browser.close();
    await new Promise((done) => probe.close(done));
  }
});
