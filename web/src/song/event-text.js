// The text of a meta event as the page shows it: UTF-8 where the bytes are
// UTF-8, else Windows' Latin encoding, which most old MIDI files were
// written in; NULs and spaces at either end trimmed.
const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin = new TextDecoder('windows-1252');

export function eventText(bytes) {
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    text = latin.decode(bytes);
  }
  return text.replace(/^[\s\0]+|[\s\0]+$/g, '');
}
