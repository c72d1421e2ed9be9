// What the command-line tool prints for a run, from the tool's own texts,
// in the order in which its run prints them.
export function conversionMessages(texts, warned) {
  return (warned ? texts.notQel : '') + texts.complete;
}

// The tool's texts hold one %s for a file name, printed as typed.
export function aboutFile(format, name) {
  return format.replace('%s', () => name);
}
