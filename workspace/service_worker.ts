// The offline service worker of the web deployment: registered over https
// once the page has loaded, never inside the desktop program. The worker
// script is not part of the web root yet, so nothing is registered.
export function armServiceWorker(): void {}
