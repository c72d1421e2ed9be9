// The package's command as npx starts it: npm runs it in a shell of its
// own and passes a SIGTERM on to that shell alone, so the command must
// notice the shell's end itself (guards against a command that, left on
// its own, later writes the whole file).
//
// QEL2MID_NPM_PACKAGE is the staged package; the test works in a folder
// of its own, since the package's tests empty QEL2MID_WORK as they start.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, symlinkSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';

const { QEL2MID_NPM_PACKAGE: pkg } = process.env;

// Waits until ready() holds, for a minute at most, so that a command
// that never ends fails the test instead of holding it open.
async function until(ready, what) {
  for (let tries = 0; !ready(); tries += 1) {
    assert.ok(tries < 3000, `still waiting for ${what}`);
    await sleep(20);
  }
}

// The processes whose folder is app and whose command line runs the
// package's command, and whether each is still running (a zombie that no
// one reaps has ended).
function commands(app) {
  return readdirSync('/proc')
    .filter((pid) => /^[0-9]+$/.test(pid))
    .filter((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/cwd`) === app && readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('command/qel2mid.js');
      } catch {
        return false;
      }
    });
}
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

test('a SIGTERM to npx ends the command and removes its partial destination', async () => {
  const app = mkdtempSync(join(tmpdir(), 'qel2mid-npx-'));
  mkdirSync(join(app, 'node_modules', '.bin'), { recursive: true });
  writeFileSync(join(app, 'package.json'), '{ "name": "app", "version": "1.0.0", "dependencies": { "qel2mid": "*" } }\n');
  symlinkSync(pkg, join(app, 'node_modules', 'qel2mid'));
  symlinkSync('../qel2mid/bin/qel2mid', join(app, 'node_modules', '.bin', 'qel2mid'));
  assert.equal(spawnSync('mkfifo', [join(app, 'song.qel')]).status, 0);
  const npx = spawn('npx', ['--no-install', 'qel2mid', 'song.qel', 'song.mid'], { cwd: app, stdio: 'ignore' });
  // Held open to read and write, so that opening it never waits and the
  // command waits for more once it has the header.
  const fifo = openSync(join(app, 'song.qel'), 'r+');
  try {
    writeSync(fifo, Buffer.from('ABhd\0\0\0\x06'));
    const song = join(app, 'song.mid');
    await until(() => existsSync(song) && statSync(song).size >= 4, 'the header to be written');
    const [tool, ...others] = commands(app);
    assert.ok(tool && others.length === 0, 'one command runs');
    npx.kill('SIGTERM');
    await until(() => !running(tool), 'the command to end');
    assert.ok(!existsSync(song), 'the partial destination is gone');
  } finally {
    closeSync(fifo);
    rmSync(app, { recursive: true, force: true });
  }
});
