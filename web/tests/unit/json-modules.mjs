// Lets node import the page's JSON modules (its catalogues of words) as
// vite does, without the import attribute that node asks for: each is read
// as a module whose default export is its value. The song reader's tests
// run in node, and the reader's words come through those catalogues.
//
//   node --import ./tests/unit/json-modules.mjs --test ...
import { register } from 'node:module';

const hooks = `
import { readFile } from 'node:fs/promises';
export async function load(url, context, next) {
  if (!url.startsWith('file:') || !url.endsWith('.json')) return next(url, context);
  const text = await readFile(new URL(url), 'utf8');
  return { format: 'module', source: 'export default ' + text + ';', shortCircuit: true };
}`;
register(`data:text/javascript,${encodeURIComponent(hooks)}`);
