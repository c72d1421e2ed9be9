// The page's keys, wherever the focus is: Escape stops the song, K plays
// or pauses the current one (the one last played, else the newest).

// Where a letter is typed or picks an option, the play key is that
// letter, not the page's.
const TYPED_IN = 'input:not([type=range]):not([type=checkbox]):not([type=file]), select, textarea, [contenteditable]';

// current() gives the song playing or last played, newest() the newest
// song given a player; either may be null.
export function listenForKeys(current, newest) {
  document.addEventListener('keydown', (event) => {
    const playing = current();
    if (event.key === 'Escape' && playing && playing.state !== 'stopped') playing.stop();
    if (event.key !== 'k' && event.key !== 'K') return;
    if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
    if (event.target instanceof Element && event.target.closest(TYPED_IN)) return;
    const song = playing || newest();
    if (!song) return;
    event.preventDefault();
    if (song.state === 'playing' || song.state === 'loading') song.pause();
    else song.play();
  });
}
