// ESLint for the project's JavaScript, run from the repository's root by
// lint/run. The rules are ESLint's recommended ones alone, which find
// faults (a name used but never defined, a variable never used, an
// unreachable line), not matters of style; the globals are those of where
// each file runs, so that a worker that reaches for the page's document,
// or the page for Node.js's process, is an error.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    ignores: ['**/node_modules/', 'build*/', 'dist/', '.release.*/'],
  },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // The page's modules run in the page, their workers (a file's name says
  // which thread runs it) in a worker, and the service worker in its own.
  {
    files: ['web/src/**/*.js', 'web/public/**/*.js'],
    ignores: ['web/src/**/*-worker.js', 'web/src/**/sw.js'],
    // The build writes the sound bank's size in (vite.config.js's define).
    languageOptions: { globals: { ...globals.browser, QEL2MID_BANK_BYTES: 'readonly' } },
  },
  {
    files: ['web/src/**/*-worker.js'],
    languageOptions: { globals: globals.worker },
  },
  {
    files: ['web/src/**/sw.js'],
    languageOptions: { globals: globals.serviceworker },
  },
  // The npm package runs under Node.js and in browsers alike; its command
  // under Node.js alone.
  {
    files: ['npm/package/**/*.js'],
    ignores: ['npm/package/command/**'],
    languageOptions: { globals: globals['shared-node-browser'] },
  },
  {
    files: ['npm/package/command/**/*.js'],
    languageOptions: { globals: globals.node },
  },
  // Build scripts, tests and benchmarks run under Node.js; the tests and
  // benchmarks also hand functions to the browser they drive, which run
  // there.
  {
    files: ['web/*.js', 'web/*.mjs', 'npm/*.mjs', 'release/*.mjs', 'cmake/*.mjs', 'lint/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['web/tests/**/*.{js,mjs}', 'npm/tests/**/*.{js,mjs}', 'bench/*.mjs', 'release/check-site.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
