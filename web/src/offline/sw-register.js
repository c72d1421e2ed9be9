// The service worker that keeps the page working offline, and the offer
// to reload when a new version of the page is ready. The page is never
// reloaded but by the user's own click: it may hold results.
export function keepOffline({ bar, button }) {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return;
  const sw = navigator.serviceWorker;
  let reloading = false;
  let reloaded = false;

  function reload() {
    if (reloaded) return;
    reloaded = true;
    window.location.reload();
  }

  // Every open page of the old version offers the new one. Where another
  // page has already updated, the new version is no longer waiting but in
  // control, and this page's click just reloads it; else the click lets
  // the new version take over, and the page reloads once it has.
  function offer(waiting) {
    bar.hidden = false;
    button.disabled = false;
    button.onclick = () => {
      reloading = true;
      button.disabled = true;
      if (waiting.state !== 'installed') {
        reload();
        return;
      }
      waiting.addEventListener('statechange', () => {
        if (waiting.state === 'activated') reload();
      });
      waiting.postMessage('skip-waiting');
    };
  }

  // Only the page whose user asked reloads; other open pages keep their
  // results and the files they loaded, and their offer.
  sw.addEventListener('controllerchange', () => {
    if (reloading) reload();
  });

  sw.register('./sw.js', { scope: './' }).then((registration) => {
    if (registration.waiting && sw.controller) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing.addEventListener('statechange', () => {
        if (installing.state === 'installed' && sw.controller) offer(installing);
      });
    });
    if (sw.controller) sw.controller.postMessage('tidy');
  }, () => {
    // Without a service worker the page still works while online.
  });
}
