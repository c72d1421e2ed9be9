// The rows' pictures drawn only near the screen: a canvas keeps its pixels
// (1.2 MiB on a desktop, 13.6 MiB at a phone's pixel ratio of 3) only while
// its row is within two screens of the view, and lets them go once it is
// further. The canvas element, its size on the page and its data-notes stay
// all along, so that the row keeps its place and its attributes. In the
// compact view no picture is shown, and no row is watched but the ones
// opened in place: the browser's work for each watched row, every frame
// the page changes, would grow with the batch.
import { drawPianoRoll } from '../song/pianoroll.js';

export function createPictures() {
  const pictures = new Map(); // row -> { canvas, picture, keep, geometry }
  let shown = true;
  const watched = (row) => shown || row.classList.contains('open');

  function draw(entry) {
    if (entry.geometry) return;
    entry.geometry = drawPianoRoll(entry.canvas, entry.picture);
  }

  function release(entry) {
    if (!entry.geometry || entry.keep()) return;
    entry.canvas.width = 0;
    entry.canvas.height = 0;
    entry.geometry = null;
  }

  const watch = new IntersectionObserver((seen) => {
    for (const s of seen) {
      const entry = pictures.get(s.target);
      if (!entry) continue;
      if (s.isIntersecting) draw(entry);
      else release(entry);
    }
  }, { rootMargin: '200% 0px' });

  return {
    // keep() says when a picture must stay drawn (its song is playing, and
    // its cursor moves over it).
    add(row, canvas, picture, keep) {
      pictures.set(row, { canvas, picture, keep, geometry: null });
      if (watched(row)) watch.observe(row);
    },
    // A one-line row was opened in place, or closed.
    opened(row) {
      const entry = pictures.get(row);
      if (!entry) return;
      if (watched(row)) {
        watch.observe(row);
      } else {
        watch.unobserve(row);
        release(entry);
      }
    },
    geometry(row) {
      return pictures.get(row)?.geometry || null;
    },
    remove(row) {
      watch.unobserve(row);
      pictures.delete(row);
    },
    // The compact view came or went.
    show(visible) {
      if (visible === shown) return;
      shown = visible;
      for (const [row, entry] of pictures) {
        if (watched(row)) {
          watch.observe(row);
        } else {
          watch.unobserve(row);
          release(entry);
        }
      }
    },
  };
}
