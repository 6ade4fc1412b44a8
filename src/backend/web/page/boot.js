// Starts the client: checks that the browser can run it, names the hashed
// files, shows a plain message when anything fails, and registers the
// service worker that keeps the app shell for offline starts.
(function () {
  "use strict";
  const me = document.currentScript;
  const problem = document.getElementById("problem");
  function show(text) {
    problem.textContent = text;
    problem.hidden = false;
    document.body.dataset.problem = text;
  }
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    show("This browser cannot run Table Stakes: it has no WebAssembly. Please open this page in a current browser.");
    return;
  }
  const wasm = me.dataset.wasm;
  let started = false;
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
})();
