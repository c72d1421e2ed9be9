// Counts in words, for every thread of the page: "1 track", "2 tracks".
export function plural(n, one, many = `${one}s`) {
  return `${n} ${n === 1 ? one : many}`;
}

// A script's own text of an error, kept for whoever looks into the page
// (data-detail) and never shown as the page's words.
export function errorText(error) {
  return String(error && error.message ? error.message : error);
}

// A size in bytes as people read it.
export function formatBytes(n) {
  if (n < 1024) return `${n} bytes`;
  if (n < 1 << 20) return `${(n / 1024).toFixed(1)} KiB`;
  if (n < 1 << 30) return `${(n / (1 << 20)).toFixed(1)} MiB`;
  return `${(n / (1 << 30)).toFixed(2)} GiB`;
}
