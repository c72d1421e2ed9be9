// How the command's messages reach the console, as src/console_posix.cpp
// has it, on Node.js. What Open_console readies, Node.js has readied before
// any of this runs: a closed standard stream has the null device in its
// place (which bin/qel2mid notes, so that a name such as /dev/stdout still
// names nothing), and SIGPIPE is ignored, so that a reader that has gone
// only fails a write.
import { write } from 'node:fs';

// Writes the messages, whole, to the stream ('output', 'error' or null):
// one write for all, so that runs side by side into one log do not mix
// their messages; a short write goes on from where it stopped, and a
// failed one is given up, since the run's status says what happened to
// the files. The write waits off the main thread, so that a signal ends a
// run whose messages meet a full pipe.
export async function say(text, stream) {
  if (stream === null) return;
  const fd = stream === 'error' ? 2 : 1;
  for (let done = 0; done < text.length; ) {
    const wrote = await new Promise((next) =>
      write(fd, text, done, text.length - done, null, (error, count) => next(error ? 0 : count)),
    );
    if (wrote <= 0) return;
    done += wrote;
  }
}
