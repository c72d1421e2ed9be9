// Renders a song (render-song.js) and encodes it as it renders, off the
// page's thread: MP3 (MPEG-1 Layer III, 44.1 kHz stereo, 192 kbit/s) with
// mediabunny and its LAME extension, or Opus in Ogg (48 kHz stereo,
// 128 kbit/s) with mediabunny and the browser's own WebCodecs encoder.
// This worker's script is fetched only when a song is first exported so,
// which keeps the encoders out of the page's first load.
import {
  AudioSample, AudioSampleSource, BufferTarget, canEncodeAudio, Mp3OutputFormat, OggOutputFormat, Output,
} from 'mediabunny';
import { registerMp3Encoder } from '@mediabunny/mp3-encoder';
import { renderSong } from './render-song.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

const FORMATS = {
  mp3: { rate: 44100, codec: 'mp3', bitrate: 192000, container: () => new Mp3OutputFormat(), type: 'audio/mpeg' },
  opus: { rate: 48000, codec: 'opus', bitrate: 128000, container: () => new OggOutputFormat(), type: 'audio/ogg' },
};

const WORDS = {
  noOpus: t('encode.no-opus'),
  noMp3: t('encode.no-mp3'),
};

// Browsers' WebCodecs encode no MP3: the LAME extension does, in a
// worker of its own.
let mp3Registered = false;

async function encoderFor(format) {
  const options = { numberOfChannels: 2, sampleRate: format.rate, bitrate: format.bitrate };
  if (format.codec === 'mp3' && !mp3Registered && !(await canEncodeAudio('mp3', options))) {
    registerMp3Encoder();
    mp3Registered = true;
  }
  if (!(await canEncodeAudio(format.codec, options))) {
    throw Object.assign(new Error(format.codec), { words: format.codec === 'opus' ? WORDS.noOpus : WORDS.noMp3 });
  }
}

// Renders and encodes job as kind; returns the file as a Blob.
async function render(job) {
  const format = FORMATS[job.kind];
  await encoderFor(format);
  const output = new Output({ format: format.container(), target: new BufferTarget() });
  const source = new AudioSampleSource({ codec: format.codec, bitrate: format.bitrate });
  output.addAudioTrack(source);
  await output.start();
  let frames = 0;
  await renderSong(format.rate, job, async (left, right, count) => {
    // Planar: the left channel's samples, then the right's.
    const data = new Float32Array(count * 2);
    data.set(left.subarray(0, count));
    data.set(right.subarray(0, count), count);
    const sample = new AudioSample({
      data, format: 'f32-planar', numberOfChannels: 2, sampleRate: format.rate, timestamp: frames / format.rate,
    });
    frames += count;
    await source.add(sample);
    sample.close();
  }, (done, total) => postMessage({ id: job.id, type: 'progress', done, total }));
  source.close();
  await output.finalize();
  return new Blob([output.target.buffer], { type: format.type });
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    postMessage({ id, type: 'done', ok: true, blob: await render(event.data) });
  } catch (error) {
    postMessage({ id, type: 'done', ok: false, words: error.words, detail: errorText(error) });
  }
};
