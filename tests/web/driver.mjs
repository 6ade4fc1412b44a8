// What the browser tests and the browser bench share: finding Chromium,
// starting a development game server that serves the client, and operating
// the canvas the way a player would, by finding a node of the scene through
// the page's probe and tapping the middle of it.
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export const launchArgs = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--no-first-run", "--disable-quic"];
export const phoneShape = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const SEED = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) if (existsSync(join(dir, name))) return join(dir, name);
  }
  return null;
}


// Starts `gameserver` in development mode on a free port, serving the web
// build's client; resolves to { child, base, log() }. With `seed` (SEED)
// every round's result is known ahead; without it the rounds' seeds come in
// signed epochs, as outside development.
export function startServer(gameserver, work, webBuild, dataDir, port = 0, seed = SEED) {
  let text = "";
  const config = join(work, "server.toml");
  // Without a seed, a short salt window: the rounds after its first seconds
  // are in a signed epoch.
  const fairness = seed ? "" : "[fairness]\nsalt_window_seconds = 10\n";
  writeFileSync(config, `[development]\nenabled = true\n${seed ? `seed = "${seed}"\n` : ""}${fairness}[web]\nfolder = "${webBuild}/play"\n`);
  const child = spawn(gameserver, ["--config", config, "--data-dir", dataDir, "--port", String(port)], { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((ready, fail) => {
    let started = false;
    const take = (chunk) => {
      text += chunk.toString();
      const m = text.match(/listening on (http:\/\/[^ ]+\/)/);
      if (m && !started) {
        started = true;
        ready({ child, base: m[1], log: () => text });
      }
    };
    child.stdout.on("data", take);
    child.stderr.on("data", take);
    child.on("exit", (code) => { if (!started) fail(new Error("the game server ended (" + code + "):\n" + text)); });
  });
}

export async function until(what, test, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// --- the page --------------------------------------------------------------
// A page in the middle of loading has no scene yet.
export async function probe(page, path) {
  return page.evaluate((p) => {
    if (typeof Module === "undefined" || !Module._web_probe) return { found: false };
    const name = webNewString(p);
    const reply = Module._web_probe(name);
    const text = UTF8ToString(reply);
    Module._free(name);
    Module._free(reply);
    return JSON.parse(text);
  }, path).catch(() => ({ found: false }));
}
export const shown = async (page, path) => { const n = await probe(page, path); return n.found && n.active ? n : null; };

export async function tap(page, path) {
  const node = await until(path + " to show", () => shown(page, path));
  const box = await page.locator("#canvas").boundingBox();
  await page.touchscreen.tap(box.x + node.x + node.w / 2, box.y + node.y + node.h / 2);
  await page.waitForTimeout(150);
}

export async function type(page, path, text) {
  await tap(page, path);
  await until("the phone keyboard's field", () => page.evaluate(() => document.activeElement && document.activeElement.id === "text-input"), 5);
  await page.keyboard.type(text);
  await until(path + " to hold the text", async () => (await probe(page, path)).text === text, 5);
}

