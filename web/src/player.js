// A row's player. The rows' view hands it an empty element of the row and
// the song; the player puts its controls there and reports back through
// two hooks, so that the view needs to know nothing of how it sounds:
//
//   mountPlayer(slot, song, hooks) -> { stop(), dispose() }
//     slot   an empty element, the player's own
//     song   { name: the .mid file's name, blob: its bytes,
//              notes: { count, time, duration, pitch, velocity, track }
//              (flat arrays, seconds), tracks: names, seconds: its length }
//     hooks  { position(seconds or null): moves the picture's cursor, null
//              hides it; playing(true or false): the song started or
//              stopped, by its controls, its end or stop() }
//   stop()     stops the song if it plays (Escape, another song's Play)
//   dispose()  stops it and lets go of everything (the row is removed)
//
// One song sounds at a time: Play on another row stops the one playing.
import { playNotes } from './synth.js';

let sounding = null;

export function mountPlayer(slot, song, hooks) {
  const play = document.createElement('button');
  play.type = 'button';
  play.className = 'play';
  play.textContent = 'Play';
  play.setAttribute('aria-label', `Play ${song.name}`);
  const stop = document.createElement('button');
  stop.type = 'button';
  stop.className = 'stop';
  stop.textContent = 'Stop';
  stop.disabled = true;
  stop.setAttribute('aria-label', `Stop ${song.name}`);
  slot.append(play, stop);

  let player = null;
  let frame = 0;
  const self = {};

  const ended = () => {
    cancelAnimationFrame(frame);
    player = null;
    if (sounding === self) sounding = null;
    hooks.position(null);
    const hadFocus = document.activeElement === stop;
    play.disabled = false;
    stop.disabled = true;
    if (hadFocus) play.focus();
    hooks.playing(false);
  };

  play.addEventListener('click', async () => {
    if (sounding) sounding.stop();
    sounding = self;
    player = playNotes(song.notes, ended);
    const mine = player;
    play.disabled = true;
    stop.disabled = false;
    stop.focus();
    const state = await mine.started;
    if (player !== mine) return;
    hooks.playing(state === 'running');
    const move = () => {
      hooks.position(Math.min(mine.position(), song.seconds));
      slot.dataset.voices = String(mine.scheduled());
      frame = requestAnimationFrame(move);
    };
    move();
  });
  stop.addEventListener('click', () => self.stop());

  self.stop = () => {
    if (player) player.stop();
  };
  self.dispose = () => {
    self.stop();
    slot.replaceChildren();
  };
  return self;
}
