// The page: wires the file pickers, drops, the model of the jobs, the
// rows' view and "Download all" together. Each of those lives in a file of
// its own; this one only connects them.
// First, so that every module after it speaks the chosen language.
import { mountLanguagePicker } from '../i18n/page-language.js';
import { t } from '../i18n/catalogue.js';
import { createConverter } from './workers.js';
import { takeFilesEveryWay } from './app-intake.js';
import { canSaveToFolder, saveToFolder } from '../conversion/folder-save.js';
import { element } from './dom.js';
import { chosenFolder, droppedFiles } from '../conversion/folder.js';
import { createJobs } from '../rows/jobs.js';
import { keepSounds } from '../offline/keep-sounds.js';
import { bankChoice } from '../player/bank-choice.js';
import { keepOffline } from '../offline/sw-register.js';
import { createRowsView } from '../rows/rows.js';
import { packZip } from '../conversion/zip.js';

const $ = (id) => document.getElementById(id);
const status = $('status');
const downloadAll = $('download-all');
const clearButton = $('clear-results');
const saveFolder = canSaveToFolder() ? $('save-folder') : null;

const model = createJobs(createConverter());
createRowsView({
  list: $('results'),
  label: $('batch-label'),
  progress: $('batch-progress'),
  downloadAll,
  saveFolder,
  clearButton,
  tools: $('results-tools'),
  compact: $('compact'),
  show: $('show'),
}, model, (text) => {
  status.textContent = text;
});

function addFiles(items) {
  status.textContent = items.length === 0 ? t('choose.none-found') : '';
  model.add(items);
}

// The newest zip's address, revoked once a newer zip or a clear replaces it.
let zipHref = null;

function dropZip() {
  $('zip-link')?.remove();
  if (zipHref) URL.revokeObjectURL(zipHref);
  zipHref = null;
}

// While a zip is packed the button says it is unavailable rather than
// being disabled: a disabled button drops the keyboard's focus to the
// page's body.
let packing = false;

async function zipAll() {
  if (packing) return;
  const ready = model.results();
  packing = true;
  downloadAll.setAttribute('aria-disabled', 'true');
  status.textContent = t('zip.packing', { n: ready.length });
  try {
    const blob = await packZip(ready);
    dropZip();
    zipHref = URL.createObjectURL(blob);
    status.textContent = t('zip.packed', { n: ready.length, zip: 'qel2mid-results.zip' });
    const link = element('a', { id: 'zip-link', download: 'qel2mid-results.zip', href: zipHref, hidden: '' });
    document.body.append(link);
    link.click();
  } catch (error) {
    status.textContent = t('zip.failed', { reason: error.message });
  } finally {
    packing = false;
    downloadAll.removeAttribute('aria-disabled');
  }
}

const dropZone = $('drop-zone');
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    dropZone.classList.add('dragging');
  });
}
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dropZone.classList.remove('dragging');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  try {
    addFiles(await droppedFiles(event.dataTransfer));
  } catch {
    status.textContent = t('choose.drop-unreadable');
  }
});
$('file-input').addEventListener('change', (event) => {
  addFiles(Array.from(event.target.files).map((file) => ({ file, path: file.name })));
  event.target.value = '';
});
$('folder-input').addEventListener('change', (event) => {
  addFiles(chosenFolder(event.target.files));
  event.target.value = '';
});
bankChoice({ box: $('bank'), input: $('bank-input'), reset: $('default-sounds'), state: $('bank-state') });
const sounds = keepSounds({ line: $('keep-sounds-line'), button: $('keep-sounds'), state: $('keep-sounds-state') });

takeFilesEveryWay({
  exampleButton: $('try-example'),
  installButton: $('install'),
  add: (files) => addFiles(files.map((file) => ({ file, path: file.name }))),
  say: (text) => {
    status.textContent = text;
  },
  installed: () => sounds.installed(),
});

async function saveAll() {
  const ready = model.results();
  saveFolder.disabled = true;
  try {
    const saved = await saveToFolder(ready);
    status.textContent = t('folder.saved', { n: saved });
  } catch (error) {
    // Closing the picker is the user's own choice, and nothing to report.
    if (error.name !== 'AbortError') status.textContent = t('folder.failed', { reason: error.message });
  } finally {
    saveFolder.disabled = false;
  }
}
saveFolder?.addEventListener('click', saveAll);
downloadAll.addEventListener('click', zipAll);
clearButton.addEventListener('click', () => {
  model.clearFinished();
  dropZip();
  status.textContent = t('results.cleared');
  // Clear hides itself with the results; the focus goes on to what comes
  // next, choosing files, rather than falling to the page's body.
  if (clearButton.hidden && (document.activeElement === clearButton || document.activeElement === document.body)) {
    $('file-input').focus();
  }
});

keepOffline({ bar: $('update'), button: $('reload-update') });
mountLanguagePicker($('language'));

// Whatever goes wrong is said in words on the page, never as a script
// error's text thrown at the user.
window.addEventListener('error', () => {
  status.textContent = t('page.went-wrong');
});
window.addEventListener('unhandledrejection', (event) => {
  event.preventDefault();
  status.textContent = t('page.went-wrong');
});
