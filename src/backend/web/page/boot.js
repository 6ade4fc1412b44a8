// Starts the client: checks that the browser can run it, names the hashed
// files, shows a plain message when anything fails, and registers the
// service worker that keeps the app shell for offline starts.
//
// Links come back as "/play/#payment?..." in the tab that was opened for the
// payment; the game's own tab takes them over a channel, so the player
// returns to the game that started the payment. Without such a tab the link
// starts the game here.
(function () {
  "use strict";
  const me = document.currentScript;
  const problem = document.getElementById("problem");
  let started = false;

  function show(text) {
    problem.textContent = text;
    problem.hidden = false;
    document.body.dataset.problem = text;
  }

  function start() {
    const wasm = me.dataset.wasm;
    window.Module = {
      webSettings: window.TABLE_STAKES_SETTINGS || {},
      locateFile: (name) => (name.endsWith(".wasm") ? wasm : name),
      showProblem: show,
      onFirstFrame: () => { started = true; },
      onAbort: (what) => {
        console.error("the game stopped: " + String(what));
        show(started
          ? "The game stopped because of an error. Reload the page to continue; your balance is kept on the server."
          : "The game could not be loaded. Check the connection and reload the page.");
      },
      printErr: (text) => console.warn(text),
    };
    const script = document.createElement("script");
    script.src = me.dataset.app;
    script.onerror = () => show("The game could not be loaded. Check the connection and reload the page.");
    document.body.appendChild(script);
    if ("serviceWorker" in navigator && window.isSecureContext)
      navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    show("This browser cannot run Table Stakes: it has no WebAssembly. Please open this page in a current browser.");
    return;
  }

  const channel = "BroadcastChannel" in window ? new BroadcastChannel("tablestakes-links") : null;
  const link = location.hash.length > 1 ? location.hash : "";
  if (channel) {
    channel.onmessage = (event) => {
      const m = event.data || {};
      if (m.ping && started) channel.postMessage({ pong: m.ping });
      if (m.link && started) location.hash = m.link;
    };
  }
  if (!channel || !link) {
    start();
    return;
  }
  const id = Math.random().toString(36).slice(2);
  let taken = false;
  const answer = (event) => {
    if (!event.data || event.data.pong !== id || taken) return;
    taken = true;
    channel.postMessage({ link: link });
    history.replaceState(null, "", location.pathname);
    show("You are back in the game in your other tab. This tab can be closed.");
    window.close();
  };
  channel.addEventListener("message", answer);
  channel.postMessage({ ping: id });
  setTimeout(() => {
    channel.removeEventListener("message", answer);
    if (!taken) start();
  }, 500);
})();
