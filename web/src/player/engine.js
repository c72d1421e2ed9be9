// The General MIDI synthesizer as the page's players share it: set up once
// for the page, on the first Play, where the browser can run it; why it
// cannot, in the page's words, where it cannot.
import { outputNode } from './audio-output.js';
import { errorText } from '../shell/words.js';
import { t } from '../i18n/catalogue.js';

let engine = null;

// Why the General MIDI synthesizer cannot run in this page, or null.
function unsupported(audio) {
  if (!window.isSecureContext) {
    return t('synth.insecure');
  }
  if (!audio.audioWorklet || typeof AudioWorkletNode !== 'function') {
    return t('synth.no-worklet');
  }
  return null;
}

// What the row says of a failure: the page's own words where the
// synthesizer gave some (error.words), else the words given here; a
// script's or a library's own text is never shown, only kept (detailOf)
// for whoever looks into the page.
export function wordsOf(error, otherwise) {
  return (error && error.words) || otherwise;
}

export function detailOf(error) {
  if (error && error.detail) return error.detail;
  return error && error.words ? null : errorText(error);
}

// Resolves with { api } or { reason, detail }. A failure is kept only for
// the play that met it, so that the next one tries again; onEnded is
// called when the song playing reaches its end.
export function synthesizer(audio, onEnded) {
  if (engine === null) {
    const reason = unsupported(audio);
    engine = reason
      ? Promise.resolve({ reason })
      : import('./synth-engine.js')
          .then((module) => module.startEngine(audio, outputNode()))
          .then((api) => {
            api.onEnded(onEnded);
            return { api };
          })
          .catch((error) => {
            engine = null;
            return { reason: wordsOf(error, t('synth.no-start')), detail: detailOf(error) };
          });
  }
  return engine;
}

// The synthesizer once it has started, or null: a new sound bank is
// handed to it then, and to nothing before.
export async function runningSynthesizer() {
  if (engine === null) return null;
  const { api } = await engine;
  return api || null;
}
