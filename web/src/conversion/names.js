// The converted file's name: the source's with .mid in place of .qel, in
// any letter case, or with .mid appended when it has no .qel.
export function midiName(sourceName) {
  return /\.qel$/i.test(sourceName) ? `${sourceName.slice(0, -4)}.mid` : `${sourceName}.mid`;
}

// Characters no entry name keeps: controls, which terminals and file
// systems take badly, and the direction marks and overrides that make a
// name read otherwise than it is (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069).
// eslint-disable-next-line no-control-regex -- the controls are what it finds
const UNSEEN = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;
// A name as the page shows it, in its rows and on their buttons: without
// the characters that no entry name keeps either, so that a direction
// override cannot make a name read one way in one place and another way
// elsewhere.
export function shownName(name) {
  return name.replace(UNSEEN, '');
}

// Characters that Windows refuses in a name, the backslash and the colon
// of a drive letter among them, and the other invisible format characters
// (a zero-width space or joiner, a soft hyphen, a byte order mark), which
// Chromium turns into an underscore when it saves a download: each
// becomes an underscore here first, so that the name shown is the name
// saved.
const REFUSED = /[\\:*?"<>|]|\p{Cf}/gu;

// Chromium also saves a name that starts with a dot, a tilde or a space
// otherwise (".a.mid" as "a.mid", "~a.mid" as "_a.mid"): that first
// character becomes an underscore here too.
const LEADING = /^[.~\s]/u;

// Windows opens a device, not a file, for these names, whatever follows
// them after a dot ("NUL.tar.gz" is NUL) and with spaces before that dot.
const DEVICE = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(?= *(\.|$))/i;

// One folder or file name as it is saved: without the characters no name
// keeps, and as Windows can make it: a device name gets "_" after it
// ("prn.mid" becomes "prn_.mid"), and a name ending in a space or a dot,
// which Windows would silently trim, gets "_" at its end.
function savedSegment(part) {
  const named = part.replace(UNSEEN, '').replace(REFUSED, '_').replace(LEADING, '_').replace(DEVICE, '$1_');
  return /[ .]$/.test(named) ? `${named}_` : named;
}

// A file's name as the page shows it on its controls, as its download
// attribute gives it, as the browser saves it and as the zip holds it:
// one name everywhere.
export function savedName(name) {
  return savedSegment(name) || 'unnamed.mid';
}

// A path safe to unpack anywhere: folders split on "/" only, no empty,
// "." or ".." folder, nothing that reads as a drive, a root or a device.
function cleanPath(path) {
  const parts = path
    .split('/')
    .filter((part) => part !== '' && part !== '.' && part !== '..')
    .map(savedSegment)
    .filter((part) => part !== '');
  return parts.length === 0 ? 'unnamed.mid' : parts.join('/');
}

// The names inside the zip, each used once and safe to unpack: the path
// within a chosen folder where there is one, cleaned, and a number before
// the extension for a repeat or for a file whose name is also a folder
// of another entry. Names are told apart without regard to letter case,
// as Windows and macOS tell files apart.
export function zipNames(paths) {
  const cleaned = paths.map(cleanPath);
  const taken = new Set();
  for (const path of cleaned) {
    const parts = path.split('/');
    for (let k = 1; k < parts.length; k += 1) taken.add(parts.slice(0, k).join('/').toLowerCase());
  }
  return cleaned.map((path) => {
    let name = path;
    for (let n = 2; taken.has(name.toLowerCase()); n += 1) {
      name = path.replace(/(\.[^./]*)?$/, (ext) => ` (${n})${ext}`);
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

export function isQelName(name) {
  return /\.qel$/i.test(name);
}
