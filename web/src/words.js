// Counts in words, for every thread of the page: "1 track", "2 tracks".
export function plural(n, one, many = `${one}s`) {
  return `${n} ${n === 1 ? one : many}`;
}
