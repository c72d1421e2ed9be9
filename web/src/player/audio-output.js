// The page's one audio output, shared by every row's player: the audio
// context, its output level, the fades of Stop and Pause, and the
// suspension of the context once the sound is over, so that nothing
// keeps using the processor.

// Stop and pause fade out over this long, so that the sound ends without
// a click and no reverb tail is left ringing.
const FADE_SECONDS = 0.02;
// Then the synthesizer runs silent this long before the context is
// suspended: its reverb keeps the last sound in buffers of its own, which
// a suspended context would keep too and play at the start of the next
// song (measured: −73 dBFS half a second into it).
const SUSPEND_AFTER_MS = 1500;
// A song that ends by itself rings out for this long before the context
// is suspended.
export const TAIL_MS = 2000;

let context = null;
let output = null;
// Whether a song plays or loads, when a planned suspension comes due.
let busy = () => false;

export function whileBusy(check) {
  busy = check;
}

export const outputNode = () => output;

// The context must be made, or resumed, while the click is being handled,
// before anything is awaited: browsers let audio start only then. Its
// output stays as the last fade left it until the song starts (loud).
export function audioContext() {
  if (context === null) {
    context = new AudioContext();
    output = context.createGain();
    output.connect(context.destination);
  }
  if (context.state !== 'running') context.resume().catch(() => {});
  return context;
}

// The output back at full level, once whatever an earlier song left
// sounding has been silenced: a fade only turned it down.
export function loud() {
  const now = context.currentTime;
  output.gain.cancelScheduledValues(now);
  output.gain.setValueAtTime(1, now);
}

let fadeGeneration = 0;
// What the last fade left to stop once it is silent: the simple
// synthesizer's voices, which a song started sooner must not bring back.
let leftover = () => {};

// After delay, stops what the player that asked left sounding (own) and,
// unless a song has started again in between, silences the synthesizer
// (idle) and suspends the context.
export function suspendLater(own, idle, delay) {
  fadeGeneration += 1;
  const mine = fadeGeneration;
  leftover = own;
  setTimeout(() => {
    own();
    if (mine !== fadeGeneration || busy()) return;
    idle();
    context.suspend().catch(() => {});
  }, delay);
}

// Fades the page's sound out, then suspends as above.
export function fadeOut(own, idle) {
  if (context === null) return;
  const now = context.currentTime;
  output.gain.cancelScheduledValues(now);
  output.gain.setValueAtTime(output.gain.value, now);
  output.gain.linearRampToValueAtTime(0, now + FADE_SECONDS);
  suspendLater(own, idle, SUSPEND_AFTER_MS);
}

// A song starting cancels the suspension that an earlier fade planned,
// and stops at once what that fade left.
export function keepFading() {
  fadeGeneration += 1;
  const stopNow = leftover;
  leftover = () => {};
  stopNow();
}
