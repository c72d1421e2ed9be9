// The text of a song's lyrics and track names in the encoding its reader
// picks, or the one guessed for it (auto): UTF-8 where every piece of text
// is valid UTF-8, else the legacy encoding of Japanese, Korean or Chinese
// whose reading looks most like that language's text, else Windows' Latin
// encoding, which most old MIDI files were written in. The browser's
// TextDecoder reads each; bench/encoding_guess.mjs measures the guess.
export const ENCODINGS = ['auto', 'utf-8', 'windows-1252', 'shift_jis', 'euc-kr', 'gbk', 'big5'];

const decoders = new Map();
function decoder(encoding, fatal) {
  const key = `${encoding} ${fatal}`;
  if (!decoders.has(key)) decoders.set(key, new TextDecoder(encoding, { fatal }));
  return decoders.get(key);
}

// The text of bytes in encoding, NULs and spaces at either end trimmed;
// what the encoding cannot read shows as U+FFFD.
export function decodeText(bytes, encoding) {
  return decoder(encoding, false).decode(bytes).replace(/^[\s\0]+|[\s\0]+$/g, '');
}

// The frequent characters of each written language, which its own
// encoding reads and another encoding's reading of the same bytes rarely
// gives: the commonest Chinese characters, simplified and traditional.
// The commonest Hangul syllables, for the same reason: another
// encoding's reading of Chinese bytes as EUC-KR gives Hangul, but rarely
// these.
const HANGUL = new Set('이다는의가에을를고하지나사서요리도로기한아어니그시내우들해라마자오수게여대면만보일저사랑너나님날말');
const SIMPLIFIED = new Set('的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会爱心风');
const TRADITIONAL = new Set('的一是了我不人在他有這個上們來到時大地為子中你說生國年著就那和要她出也得裡後自以會愛心風');

const isKana = (c) => c >= 0x3041 && c <= 0x30ff;
const isHangul = (c) => c >= 0xac00 && c <= 0xd7a3;
const isHan = (c) => c >= 0x4e00 && c <= 0x9fff;
// Halfwidth katakana, the Han of Extension A and compatibility blocks,
// private use and the replacement character: what a wrong reading gives.
const isOdd = (c) => (c >= 0xff61 && c <= 0xff9f) || (c >= 0x3400 && c <= 0x4dbf) || (c >= 0xf900 && c <= 0xfaff) ||
  (c >= 0xe000 && c <= 0xf8ff) || c === 0xfffd;

// How much a reading looks like its language's text: its own script's
// characters count for it, odd ones against it; a legacy reading must
// outdo Windows' Latin reading (latinScore).
const SCORES = {
  shift_jis: (c) => (isKana(c) ? 3 : isHan(c) ? 1 : 0),
  'euc-kr': (c, ch) => (HANGUL.has(ch) ? 3 : isHangul(c) ? 1 : isHan(c) ? -1 : 0),
  gbk: (c, ch) => (SIMPLIFIED.has(ch) ? 3 : isHan(c) ? 1 : 0),
  big5: (c, ch) => (TRADITIONAL.has(ch) ? 3 : isHan(c) ? 1 : 0),
};

function score(pieces, encoding) {
  let total = 0;
  for (const bytes of pieces) {
    let text;
    try {
      text = decoder(encoding, true).decode(bytes);
    } catch {
      return -Infinity;
    }
    for (const ch of text) {
      const c = ch.codePointAt(0);
      if (c < 0x80) continue;
      total += isOdd(c) ? -2 : SCORES[encoding](c, ch);
    }
  }
  return total;
}

// The encoding that auto takes for pieces (Uint8Arrays of text).
export function guessEncoding(pieces) {
  const wide = pieces.filter((bytes) => bytes.some((b) => b >= 0x80));
  if (wide.length === 0) return 'utf-8';
  if (wide.every(isUtf8)) return 'utf-8';
  let best = 'windows-1252';
  let bestScore = latinScore(wide);
  for (const encoding of Object.keys(SCORES)) {
    const s = score(wide, encoding);
    if (s > bestScore) {
      best = encoding;
      bestScore = s;
    }
  }
  return best;
}

// Accented letters stand alone between ASCII ones in Latin text, where
// the legacy encodings of Asian text hold runs of high bytes: a lone high
// byte counts for Windows' Latin, a run against it.
function latinScore(pieces) {
  let total = 0;
  for (const bytes of pieces) {
    let run = 0;
    for (let k = 0; k <= bytes.length; k += 1) {
      if (k < bytes.length && bytes[k] >= 0x80) {
        run += 1;
      } else if (run > 0) {
        total += run === 1 ? 2 : -run;
        run = 0;
      }
    }
  }
  return total;
}

function isUtf8(bytes) {
  try {
    decoder('utf-8', true).decode(bytes);
    return true;
  } catch {
    return false;
  }
}
