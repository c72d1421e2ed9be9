// The converted file's name: the source's with .mid in place of .qel, in
// any letter case, or with .mid appended when it has no .qel.
export function midiName(sourceName) {
  return /\.qel$/i.test(sourceName) ? `${sourceName.slice(0, -4)}.mid` : `${sourceName}.mid`;
}

// Names inside the zip, each used once: the path within a chosen folder
// where there is one, and a number before the extension for a repeat.
export function zipNames(paths) {
  const taken = new Set();
  return paths.map((path) => {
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
