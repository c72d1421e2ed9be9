// Plays a converted file's notes through Web Audio with a small
// synthesizer of the page's own: a soft triangle wave for each note,
// scheduled a little ahead of time so that timers' jitter is not heard.
// It is the fallback where the General MIDI synthesizer cannot run (no
// AudioWorklet, as in a page served insecurely from another machine).
const LOOKAHEAD_SECONDS = 0.4;
const TICK_MS = 100;

// The notes still to play, in time order: those from the start point on
// of tracks that are not muted.
function notesToPlay(notes, from, muted) {
  return Array.from({ length: notes.count }, (_, k) => k)
    .filter((k) => notes.time[k] >= from - 0.005 && !muted.has(notes.track[k]))
    .sort((a, b) => notes.time[a] - notes.time[b]);
}

// A loop, not Math.max(...): spreading a song of 150,000 notes into
// arguments overflows the call stack.
function lastSound(notes, from) {
  let end = from;
  for (let k = 0; k < notes.count; k += 1) end = Math.max(end, notes.time[k] + notes.duration[k]);
  return end;
}

// One note as a triangle wave with a short attack and a decay to its end.
function voice(audio, notes, k, at, { output, speed, transpose }) {
  const length = Math.max(0.05, Math.min(notes.duration[k] / speed, 8));
  const osc = audio.createOscillator();
  const gain = audio.createGain();
  osc.type = 'triangle';
  osc.frequency.value = 440 * 2 ** ((notes.pitch[k] + transpose - 69) / 12);
  const peak = 0.15 + 0.35 * notes.velocity[k];
  gain.gain.setValueAtTime(0, at);
  gain.gain.linearRampToValueAtTime(peak, at + 0.01);
  gain.gain.setTargetAtTime(peak * 0.6, at + 0.01, 0.1);
  gain.gain.setTargetAtTime(0, at + length, 0.05);
  osc.connect(gain).connect(output);
  osc.start(at);
  osc.stop(at + length + 0.3);
  return osc;
}

// Plays the notes that start at or after from seconds, but those of the
// muted tracks, on options.context into options.destination, at
// options.speed (a tempo factor) and options.transpose semitones.
export function playNotes(notes, onEnd, options = {}) {
  const audio = options.context;
  const from = options.from || 0;
  const speed = options.speed || 1;
  const transpose = options.transpose || 0;
  const order = notesToPlay(notes, from, options.muted || new Set());
  const end = lastSound(notes, from);
  const output = audio.createGain();
  output.gain.value = 0.25;
  output.connect(options.destination);
  let next = 0;
  let start = 0;
  let begun = false;
  let timer = null;
  let stopped = false;
  const voices = new Set();

  function schedule() {
    const until = (audio.currentTime - start) * speed + from + LOOKAHEAD_SECONDS * speed;
    while (next < order.length && notes.time[order[next]] < until) {
      const k = order[next];
      next += 1;
      const osc = voice(audio, notes, k, start + (notes.time[k] - from) / speed, { output, speed, transpose });
      voices.add(osc);
      osc.onended = () => voices.delete(osc);
    }
    if ((audio.currentTime - start) * speed + from > end + 0.3) {
      stop();
    }
  }

  function stop() {
    if (stopped) return;
    stopped = true;
    clearInterval(timer);
    for (const osc of voices) {
      try {
        osc.stop();
      } catch {
        // A voice that has not started yet, or has already ended.
      }
    }
    output.disconnect();
    onEnd();
  }

  const begin = audio.state === 'suspended' ? audio.resume() : Promise.resolve();
  begin.then(() => {
    start = audio.currentTime + 0.05;
    begun = true;
    schedule();
    if (!stopped) timer = setInterval(schedule, TICK_MS);
  });
  return {
    stop,
    // Seconds into the song, for the cursor.
    position: () => (begun ? from + Math.max(0, audio.currentTime - start) * speed : from),
    // How many notes have been handed to the audio system so far.
    scheduled: () => next,
  };
}
