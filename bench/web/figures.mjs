// The browser client's figures, in Debian's Chromium shaped as a phone
// (844x390, DPR 3) against a local development game server:
//   web_wasm_gzip_bytes   what the page downloads before its first frame, gzip
//   web_first_frame_ms    navigation to the first drawn login frame, empty
//                         cache, CPU throttled x4
//   web_frame_ms          median drawn frame of the Dragon Tiger table over a
//                         round (chips fly while bets are open), CPU throttled x4
//   web_idle_cpu_percent  main-thread busy time of the page idle in the lobby
// usage: node figures.mjs --gameserver BIN [--web-build DIR]; prints
// "figure: <name> <value> <unit>" lines, or says why it cannot.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, launchArgs, phoneShape, shown, startServer, tap, type, until } from "../../tests/web/driver.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, word, i, all) => (word.startsWith("--") ? [...pairs, [word.slice(2), all[i + 1]]] : pairs), []));
const chromiumPath = findChromium();
let chromium;
try {
  ({ chromium } = await import(join(root, "tests/web/node_modules/playwright-core/index.mjs")));
} catch {
  chromium = null;
}
if (!chromiumPath || !chromium) {
  console.log("web figures: skipped (" + (chromiumPath ? "no playwright-core in tests/web" : "no chromium") + ")");
  process.exit(0);
}
const webBuild = resolve(args["web-build"] || join(root, "build-web"));
const built = spawnSync(join(root, "scripts/build-web"), [webBuild, process.env.WEB_JOBS || "2"], { stdio: ["ignore", "ignore", "inherit"] });
if (built.status !== 0) {
  console.log("web figures: skipped (the web client could not be built)");
  process.exit(0);
}

const figure = (name, value, unit) => console.log(`figure: ${name} ${value} ${unit}`);

// Everything the page fetches before its first frame, as the server sends it
// to a browser that accepts gzip: the page, its script and style, the program.
const play = join(webBuild, "play");
const index = readFileSync(join(play, "index.html"), "utf8");
const names = ["index.html", ...[...index.matchAll(/(?:href|src|data-app|data-wasm)="([^"]+)"/g)].map((m) => m[1])]
  .filter((n) => !n.startsWith("manifest") && !n.startsWith("icon"));
const gz = names.reduce((sum, n) => sum + statSync(join(play, n + ".gz")).size, 0);
figure("web_wasm_gzip_bytes", gz, "bytes");

const work = mkdtempSync(join(tmpdir(), "web-bench-"));
const server = await startServer(args.gameserver, work, webBuild, join(work, "server"));
const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
try {
  // First frame: a fresh browser each time, the median of five.
  const starts = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ ...phoneShape, serviceWorkers: "block" });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    await page.goto(server.base + "play/");
    await until("the first frame", () => page.evaluate(() => Module.webFirstFrame), 60);
    starts.push(await page.evaluate(() => Module.webFirstFrame));
    await context.close();
  }
  figure("web_first_frame_ms", Math.round(median(starts)), "ms");

  const context = await browser.newContext({ ...phoneShape, serviceWorkers: "block" });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(server.base + "play/");
  const kLogin = "Main/Loading/LoginPanel/LoginForm/";
  await type(page, kLogin + "Phone", "9000000001");
  await type(page, kLogin + "Password", "demo1234");
  await tap(page, kLogin + "Login");
  await until("the lobby", async () => (await shown(page, "Main/Menu/GameRow/DragonTiger")) && !(await shown(page, "Main/Loading")), 30);

  // Idle in the lobby: busy time of the main thread over five seconds.
  await page.waitForTimeout(2000);
  await cdp.send("Performance.enable");
  const busy = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const b0 = await busy(), t0 = Date.now();
  await page.waitForTimeout(5000);
  const b1 = await busy(), t1 = Date.now();
  figure("web_idle_cpu_percent", (((b1 - b0) * 1000) / (t1 - t0) * 100).toFixed(1), "%");

  // The Dragon Tiger table while the chips fly, throttled as a mid-range phone.
  await tap(page, "Main/Menu/GameRow/DragonTiger");
  await tap(page, "Main/Menu/Game0/Panel/Play");
  await until("the table", () => shown(page, "Games/DragonTiger/Sides/Dragon"), 30);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.waitForTimeout(1000);
  await page.evaluate(() => { Module.webFrameMs = []; });
  // A whole round, so a betting phase is in it whenever the table opened.
  await page.waitForTimeout(31000);
  const frames = await page.evaluate(() => Module.webFrameMs);
  figure("web_frame_ms", median(frames).toFixed(2), "ms");
} finally {
  await browser.close();
  server.child.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}
