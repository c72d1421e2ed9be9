// A row's lyrics, and the encoding its song's text is read in: the song's
// lyric events, each a [data-lyric] element with its time (data-time, in
// seconds to the millisecond) in a [data-lyrics] region, the one sung now
// marked aria-current="true" while the song plays, the region scrolled on
// its own to keep it in view, never the page; and a select of the
// encodings (select[data-text-encoding]) that reads the lyrics and the
// legend's track names again in the one picked (auto: the guess of
// text-encoding.js).
import { element } from '../shell/dom.js';
import { shownName } from '../conversion/names.js';
import { decodeText, ENCODINGS, guessEncoding } from '../song/text-encoding.js';
import { t } from '../i18n/catalogue.js';

// The encodings as people know them, in the page's language (UTF-8 is
// UTF-8 in every one); the option's value is the TextDecoder's label.
const nameOf = (encoding) => (encoding === 'utf-8' ? 'UTF-8' : t(`lyrics.${encoding}`));

const WORDS = {
  get lyrics() { return t('lyrics.region'); },
  get encoding() { return `${t('lyrics.encoding')} `; },
  auto: (guess) => t('lyrics.auto', { guess: nameOf(guess) }),
};

function encodingPicker(guess) {
  const label = element('label', { class: 'text-encoding' }, WORDS.encoding);
  const select = element('select', { 'data-text-encoding': '' });
  for (const encoding of ENCODINGS) {
    select.append(element('option', { value: encoding }, encoding === 'auto' ? WORDS.auto(guess) : nameOf(encoding)));
  }
  label.append(select);
  return { label, select };
}

// The track names' bdi elements in the legend, with their bytes.
function namedTracks(tracks, legend) {
  return legend
    .map(({ track, item }) => ({ bytes: tracks[track]?.nameBytes, bdi: item.querySelector('bdi') }))
    .filter(({ bytes, bdi }) => bytes && bdi);
}

// song: { lyrics: [{ seconds, bytes }], tracks (each with its nameBytes)
// }; legend: the player's legend entries. Returns null where the song has
// neither lyrics nor a track name past ASCII, else { element, at(seconds
// or null) }.
export function mountLyrics(song, legend) {
  const lyrics = song.lyrics || [];
  const names = namedTracks(song.tracks, legend);
  const pieces = [...lyrics.map((l) => l.bytes), ...names.map((n) => n.bytes)];
  if (lyrics.length === 0 && !pieces.some((bytes) => bytes.some((b) => b >= 0x80))) return null;
  const guess = guessEncoding(pieces);
  const box = element('div', { class: 'lyrics-box' });
  const picker = encodingPicker(guess);
  box.append(picker.label);
  // A region that scrolls takes the focus, so that keys scroll it too.
  const region = element('div', {
    class: 'lyrics', role: 'region', 'aria-label': WORDS.lyrics, tabindex: '0', 'data-lyrics': '',
  });
  const shown = lyrics.map(({ seconds }) => element('span', { 'data-lyric': '', 'data-time': seconds.toFixed(3) }));
  region.append(...shown);
  if (lyrics.length > 0) box.append(region);

  function read() {
    const encoding = picker.select.value === 'auto' ? guess : picker.select.value;
    lyrics.forEach(({ bytes }, k) => {
      shown[k].textContent = decodeText(bytes, encoding);
    });
    for (const { bytes, bdi } of names) bdi.textContent = shownName(decodeText(bytes, encoding));
    box.dataset.encoding = encoding;
  }
  picker.select.addEventListener('change', read);
  read();

  let current = -1;
  // The last lyric at or before seconds: a binary search, since a song may
  // hold thousands.
  function indexAt(seconds) {
    let lo = 0;
    let hi = lyrics.length - 1;
    let found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (lyrics[mid].seconds <= seconds + 1e-6) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return found;
  }
  return {
    element: box,
    at(seconds) {
      const next = seconds === null ? -1 : indexAt(seconds);
      if (next === current) return;
      shown[current]?.removeAttribute('aria-current');
      current = next;
      const now = shown[current];
      if (!now) return;
      now.setAttribute('aria-current', 'true');
      // The region's own scroll, so that the page stays where it is (the
      // region is positioned, so a lyric's offsetTop is within it).
      const top = now.offsetTop;
      if (top < region.scrollTop || top + now.offsetHeight > region.scrollTop + region.clientHeight) {
        region.scrollTop = top - region.clientHeight / 3;
      }
    },
  };
}
