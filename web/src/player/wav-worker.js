// Renders a song to a WAV file off the page's thread (render-song.js).
// The audio is written in pieces of 16-bit samples, so
// that only the file itself grows with the song's length.
import { renderSong } from './render-song.js';
import { errorText } from '../shell/words.js';

const RATE = 44100;

// The 44 bytes of a 16-bit stereo PCM WAV header for frames of sound.
export function wavHeader(frames) {
  const bytes = frames * 4;
  const head = new DataView(new ArrayBuffer(44));
  const tag = (at, text) => [...text].forEach((c, k) => head.setUint8(at + k, c.charCodeAt(0)));
  tag(0, 'RIFF');
  head.setUint32(4, 36 + bytes, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  head.setUint32(16, 16, true);
  head.setUint16(20, 1, true);
  head.setUint16(22, 2, true);
  head.setUint32(24, RATE, true);
  head.setUint32(28, RATE * 4, true);
  head.setUint16(32, 4, true);
  head.setUint16(34, 16, true);
  tag(36, 'data');
  head.setUint32(40, bytes, true);
  return head.buffer;
}

// Left and right, interleaved as 16-bit samples.
function interleave(left, right, count) {
  const out = new Int16Array(count * 2);
  for (let k = 0; k < count; k += 1) {
    out[2 * k] = Math.max(-1, Math.min(1, left[k])) * 0x7fff;
    out[2 * k + 1] = Math.max(-1, Math.min(1, right[k])) * 0x7fff;
  }
  return out;
}

// Renders the song and returns the WAV as a Blob.
async function render(job) {
  const pieces = [];
  const frames = await renderSong(RATE, job, (left, right, count) => {
    pieces.push(interleave(left, right, count));
  }, (done, total) => postMessage({ id: job.id, type: 'progress', done, total }));
  return new Blob([wavHeader(frames), ...pieces], { type: 'audio/wav' });
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    postMessage({ id, type: 'done', ok: true, blob: await render(event.data) });
  } catch (error) {
    postMessage({ id, type: 'done', ok: false, detail: errorText(error) });
  }
};
