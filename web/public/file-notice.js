// Opened as a file, the page's modules never load: say how to serve it.
// A classic script, which browsers do run from a file.
if (window.location.protocol === 'file:') {
  document.getElementById('file-notice').hidden = false;
}
