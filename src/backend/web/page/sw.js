// Keeps the app shell of this build so that a later start works offline up
// to the login screen. Only the page's own files are cached; the game's
// requests always go to the network.
const SHELL = "tablestakes-@VERSION@";
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(SHELL).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("tablestakes-") && n !== SHELL).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const name = url.pathname.startsWith(scope.pathname) ? url.pathname.substring(scope.pathname.length) : null;
  if (name === null || (name !== "" && !FILES.includes(name))) return;
  // The page itself: the network first (a new build), the shell when offline.
  if (name === "" || name === "index.html") {
    event.respondWith(fetch(event.request).catch(() => caches.match("./", { cacheName: SHELL })));
    return;
  }
  event.respondWith(caches.match(event.request, { cacheName: SHELL }).then((hit) => hit || fetch(event.request)));
});
