// The browser client as a player meets it: Debian's Chromium, driven by
// playwright-core, in a phone's shape (844x390 landscape, touch, DPR 3),
// against a development game server that serves the client at /play/.
//
// usage: node player.mjs --gameserver BIN --app BIN --web-build DIR --out DIR
// Exit 77 (skipped) when Chromium, playwright-core or emscripten are missing.
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { compareFrames, decodePng } from "./png.mjs";
import { findChromium, launchArgs, phoneShape, probe, shown, startServer, tap, type, until } from "./driver.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, word, i, all) => (word.startsWith("--") ? [...pairs, [word.slice(2), all[i + 1]]] : pairs), []));
const SKIP = 77;

function skip(why) {
  console.log("skipped: " + why);
  process.exit(SKIP);
}

const chromiumPath = findChromium();
if (!chromiumPath) skip("no chromium on PATH (Debian package chromium; or set CHROMIUM)");
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  skip("npm playwright-core is not installed in tests/web (scripts/install-deps installs it)");
}
const webBuild = resolve(args["web-build"] || join(root, "build-web"));
const built = spawnSync(join(root, "scripts/build-web"), [webBuild, process.env.WEB_JOBS || "2"], { stdio: "inherit" });
if (built.status === 3) skip("emscripten is missing (Debian package emscripten)");
if (built.status !== 0) throw new Error("the web build failed");

const out = resolve(args.out || join(root, "build/web-shots"));
mkdirSync(out, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "web-player-"));

// --- the game server -------------------------------------------------------
const exchanges = [];
// The newest code the server's development SMS carried.
function lastCode() {
  const codes = [...server.log().matchAll(/Table Stakes: (\d{6}) is your code/g)];
  return codes.length ? codes[codes.length - 1][1] : null;
}

// --- checks ----------------------------------------------------------------
let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) ++failures;
  return ok;
}

async function frame(page) {
  const url = await page.evaluate(() => document.getElementById("canvas").toDataURL("image/png"));
  return Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
}

async function shot(page, name) {
  await page.screenshot({ path: join(out, name + ".png") });
}

// The desktop renderer's frame of the login screen, at the size the phone's
// canvas has (1920x1080 at DPR 3 in 844x390).
function desktopLoginFrame(base) {
  const file = join(out, "desktop-login.png");
  const run = spawnSync(args.app, ["--base-url", base, "--data-dir", join(work, "desktop"), "--width", "1920", "--height", "1080",
                                   "--screenshot", file, "--after", "3"],
                        { env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }, encoding: "utf8" });
  if (run.status !== 0) throw new Error("the desktop screenshot failed: " + run.stderr);
  return readFileSync(file);
}

// The four-seat queue of the hub as another player (the demo player, over a
// WebSocket of a blank page) hears it on joining: the names waiting, first
// come first. That player leaves the queue again at once.
async function hubQueue(browser, base, hubSocket) {
  const login = await fetch(base + "auth/login", {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded", Authorization: "Basic " + Buffer.from("client:devpass").toString("base64") },
    body: "phone=9000000001&password=demo1234",
  });
  const token = (await login.json()).token;
  const context = await browser.newContext();
  try {
    const watcher = await context.newPage();
    return await watcher.evaluate(({ url, token }) => new Promise((done) => {
      const ws = new WebSocket(url);
      const give = (value) => { clearTimeout(timer); ws.close(); done(value); };
      const timer = setTimeout(() => give(null), 10000);
      ws.onopen = () => {
        for (const m of [{ op: "auth", token }, { op: "lobby" }, { op: "match", seats: 4, jokers: false }]) ws.send(JSON.stringify(m));
      };
      ws.onmessage = (e) => {
        const m = JSON.parse(e.data);
        if (m.op === "queue") give(m.players);
      };
      ws.onclose = () => give(null);
    }), { url: hubSocket, token });
  } finally {
    await context.close();
  }
}

// The desktop program driven to the same state by a script (its drive
// mode, logged in as the same player) and its frame drawn at that size.
function desktopFrame(base, name, commands) {
  const file = join(out, "desktop-" + name + ".png");
  const script = [...commands, `screenshot "${file}" 1920 1080`, "quit"].join("\n") + "\n";
  const run = spawnSync(args.app, ["--headless", "--drive", "--base-url", base, "--data-dir", join(work, "desktop-" + name)],
                        { input: script, env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" },
                          encoding: "utf8", timeout: 120000 });
  const replies = (run.stdout || "").trim().split("\n").filter(Boolean).map((line) => JSON.parse(line));
  const failed = replies.find((r) => !r.ok);
  if (run.status !== 0 || failed || replies.length !== commands.length + 2)
    throw new Error(`the desktop's ${name} frame failed: ${failed ? failed.error : run.stderr}`);
  return readFileSync(file);
}

// The canvas against the desktop's frame of the same state: the same
// software canvas draws both, so they differ only by a little rounding.
async function matchesDesktop(page, name, commands) {
  const web = decodePng(await frame(page));
  const diff = compareFrames(web, decodePng(desktopFrame(server.base, name, commands)));
  return check(diff.sameSize && diff.meanDifference < 4 && diff.farShare < 0.02,
               diff.sameSize ? `the ${name} frame matches the desktop's (mean difference ${diff.meanDifference.toFixed(2)}, ` +
                                 `${(diff.farShare * 100).toFixed(2)} % of pixels far off)`
                             : `the ${name} frame has the desktop frame's size (${web.width}x${web.height})`);
}

const kLogin = "Main/Loading/LoginPanel/LoginForm/";
const kRegister = "Main/Loading/Register/Panel/";
const menuShown = async (page) => (await shown(page, "Main/Menu")) && !(await shown(page, "Main/Loading"));

// Rounds with signed epochs (no development seed), so VERIFY has a signature
// to check; the Dragon Tiger step takes whichever side wins.
let server = await startServer(args.gameserver, work, webBuild, join(work, "server"), 0, null);
// A test stopped from outside (ctest's time limit) leaves no server behind.
for (const signal of ["SIGTERM", "SIGINT"])
  process.on(signal, () => {
    server.child.kill("SIGKILL");
    process.exit(1);
  });
const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
try {
  const context = await browser.newContext(phoneShape);
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  page.on("console", (m) => console.log("page: " + m.text()));
  page.on("requestfinished", async (r) => exchanges.push(r.method() + " " + r.url() + " " + ((await r.response())?.status() ?? "-")));
  page.on("requestfailed", (r) => exchanges.push(r.method() + " " + r.url() + " failed: " + r.failure()?.errorText));
  // The page's room sockets: their addresses and what went out first.
  const sockets = [];
  page.on("websocket", (ws) => {
    const socket = { url: ws.url(), sent: [] };
    sockets.push(socket);
    ws.on("framesent", (f) => socket.sent.push(String(f.payload)));
  });
  const play = server.base + "play/";

  // The login screen, and the desktop's frame of it.
  await page.goto(play);
  await until("the first frame", () => page.evaluate(() => document.body.dataset.firstFrame === "1"));
  await until("the login form", () => shown(page, kLogin + "Login"));
  await page.waitForTimeout(1500);
  await shot(page, "1-login");
  const web = decodePng(await frame(page));
  const desktop = decodePng(desktopLoginFrame(server.base));
  const diff = compareFrames(web, desktop);
  check(diff.sameSize, `the canvas is drawn at the desktop frame's size (${web.width}x${web.height})`);
  if (diff.sameSize)
    check(diff.meanDifference < 4 && diff.farShare < 0.02,
          `the login frame matches the desktop's (mean difference ${diff.meanDifference.toFixed(2)}, ${(diff.farShare * 100).toFixed(2)} % of pixels far off)`);

  // A new player registers with the code the server sent and reaches the lobby.
  const phone = "9" + String(Date.now()).slice(-9);
  await tap(page, kLogin + "Register");
  await type(page, kRegister + "Name", "Asha");
  await type(page, kRegister + "Phone", phone);
  await tap(page, kRegister + "GetCode");
  const sound = await page.evaluate(() => {
    const audio = Module.webAudio;
    return { running: !!audio.context && audio.context.state === "running", clips: audio.buffers.size };
  });
  check(sound.running && sound.clips > 0, `the first touch started Web Audio and the clicks play through it (${JSON.stringify(sound)})`);
  // The development banner shows the SMS, as on the desktop.
  const banner = await until("the SMS banner", async () => {
    const b = await shown(page, "SmsBanner/Banner/Text");
    return b && /(\d{6}) is your code/.test(b.text) ? b : null;
  }, 15);
  await shot(page, "2-sms-banner");
  const code = banner.text.match(/(\d{6}) is your code/)[1];
  check(code === lastCode(), `the banner shows the code the server sent (${code})`);
  await type(page, kRegister + "Code", code);
  const password = "s3cret&#pw";
  await type(page, kRegister + "Password", password);
  await tap(page, kRegister + "Submit");
  await until("the lobby", () => menuShown(page), 30);
  await until("the game icons", () => shown(page, "Main/Menu/GameRow/DragonTiger"), 10);
  await shot(page, "2-lobby");
  check((await probe(page, "Main/Menu/Header/PlayerName")).text === "Asha", "the lobby shows the new player's name");
  const stored = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
  check(!stored.includes("s3cret&#pw"), "the password is nowhere in the browser's storage");
  check(stored.includes("ts.session"), "the session token is kept");

  // A pack through the sandbox gateway: its page opens in a tab of its own,
  // Pay sends the link back, and the game's tab credits the chips.
  const balance = async () => (await probe(page, "Main/Menu/Header/Balance/Amount")).text;
  await tap(page, "Main/Menu/BottomBar/Shop");
  await tap(page, "Main/Menu/Shop/Panel/Packs/Pack1");
  await tap(page, "Main/Menu/Shop/Panel/Buy");
  const [gateway] = await Promise.all([context.waitForEvent("page"), tap(page, "Main/Menu/PayMethods/Panel/Methods/Method0")]);
  await gateway.waitForLoadState();
  await gateway.screenshot({ path: join(out, "3-gateway.png") });
  await gateway.click("#pay");
  check(await until("the credit", async () => (await balance()) === "550", 20).catch(() => false),
        "after Pay on the gateway's page the game's tab shows 550 chips");
  check(/Payment successful: 550 chips added|Payment received: 550 chips credited/.test((await probe(page, "Services/ErrorMessage/Text")).text),
        "the game says the payment arrived");
  await shot(page, "4-credited");
  const back = await until("the gateway tab's note", () => gateway.evaluate(() => document.body.dataset.problem).catch(() => "closed"), 10).catch(() => "");
  check(back === "closed" || /back in the game/.test(back), "the gateway's tab hands the player back to the game");

  // The lobby and the shop with 550 chips, against the desktop's frames of
  // the same player (once the banner and the toast are gone).
  await until("the banner and the toast to go", async () => !(await shown(page, "SmsBanner/Banner")) && !(await shown(page, "Services/ErrorMessage")) && !(await shown(page, "Services/ShortMessage")), 20);
  await page.waitForTimeout(500);
  const logIn = [`type ${kLogin}Phone ${phone}`, `type ${kLogin}Password ${password}`, `press ${kLogin}Login`, "settle", "advance 2", "settle"];
  await matchesDesktop(page, "lobby", logIn);
  await tap(page, "Main/Menu/BottomBar/Shop");
  await page.waitForTimeout(1000);
  await shot(page, "4-shop");
  await matchesDesktop(page, "shop", [...logIn, "press Main/Menu/BottomBar/Shop", "advance 1", "settle"]);
  await tap(page, "Main/Menu/Shop/Panel/Close");
  await until("the shop to close", async () => !(await shown(page, "Main/Menu/Shop")), 10);

  // A Dragon Tiger round (the server's clock): 10 on Dragon and 10 on Tiger
  // while bets are open, then the payout of the winning side.
  const kTable = "Games/DragonTiger/";
  await tap(page, "Main/Menu/GameRow/DragonTiger");
  await tap(page, "Main/Menu/Game0/Panel/Play");
  await until("the table's balance", async () => (await probe(page, kTable + "Header/Balance/Amount")).text === "550", 30);
  const tableBalance = async () => Number((await probe(page, kTable + "Header/Balance/Amount")).text);
  // A tie pays neither side (and has no win animation): then the next round.
  let paid = null, betsShown = false;
  for (let round = 0; round < 4 && !paid; ++round) {
    await until("bets to open", async () => !(await shown(page, kTable + "Blocker")) && (await shown(page, kTable + "Sides/Dragon")), 45);
    await page.waitForTimeout(500);
    const before = await tableBalance();
    await tap(page, kTable + "ChipBar/Content/ChipButton");
    await tap(page, kTable + "Sides/Dragon");
    await tap(page, kTable + "Sides/Tiger");
    const staked = await until("the stakes", async () => (await tableBalance()) === before - 20, 25).catch(() => false);
    if (!staked) {
      // Taps that come as betting closes are refused: the next round.
      console.log(`note: the two bets of 10 did not leave ${before - 20} chips (${await tableBalance()}); betting again`);
      await until("betting to close", () => shown(page, kTable + "Blocker"), 40).catch(() => null);
      continue;
    }
    if (!betsShown) {
      betsShown = true;
      await shot(page, "5-dragon-tiger-bets");
      check((await page.evaluate(() => Module._web_redraw_difference())) === 0,
            "what the partial redraws left is the whole frame, pixel for pixel");
    }
    const winner = await until("the round's winner", async () => {
      for (const side of ["DragonWin", "TigerWin"]) if (await shown(page, kTable + side)) return side;
      return null;
    }, 30).catch(() => null);
    if (!winner) {
      console.log("note: the round was a tie; betting again");
      continue;
    }
    await shot(page, "6-dragon-tiger-result");
    paid = await until("the payout", async () => (await tableBalance()) === before, 20).then(() => winner).catch(() => "unpaid");
    check(paid !== "unpaid", `${winner === "DragonWin" ? "Dragon" : "Tiger"} won and paid 20: the balance is ${before} again`);
  }
  check(!!paid, "a Dragon Tiger round was won and paid");
  await tap(page, kTable + "Back");

  // VERIFY of that round in the game history checks the epoch's signature
  // through Web Crypto, as the desktop does; a signature changed on the way
  // is named.
  const kHistory = "Main/RoundHistory/Panel/";
  const verdict = async () => (await probe(page, kHistory + "List/Rows/Row/Verdict")).text || "";
  const verify = async () => {
    await tap(page, kHistory + "List/Rows/Row/Verify");
    return until("the verdict", async () => {
      const text = await verdict();
      return /^(\u2713|\u26a0)/.test(text) ? text : null;
    }, 20);
  };
  await tap(page, "Main/Menu/Header/Avatar");
  await tap(page, "Main/Profile/Editor/Panel/History");
  await until("the round in the history", () => shown(page, kHistory + "List/Rows/Row/Verify"), 20);
  const verified = await verify().catch(() => "");
  check(/^\u2713 Verified: /.test(verified) && /; the seed is in signed epoch \d+/.test(verified) && !/not checked here/.test(verified),
        `VERIFY checks the round and its epoch's signature (${verified})`);
  await shot(page, "6-verified");
  await page.route("**/fairness/epoch", async (route) => {
    const reply = await route.fetch();
    const epoch = await reply.json().catch(() => ({}));
    if (typeof epoch.signature === "string" && epoch.signature.length) {
      const last = epoch.signature.slice(-1);
      epoch.signature = epoch.signature.slice(0, -1) + (last === "0" ? "1" : "0");
    }
    await route.fulfill({ response: reply, json: epoch });
  });
  const tampered = await verify().catch(() => "");
  check(/^\u26a0 .*The epoch's signature does not hold under this app's key/.test(tampered), `a changed signature is named (${tampered})`);
  await shot(page, "6-signature-refused");
  await page.unroute("**/fairness/epoch");
  await tap(page, kHistory + "Close");
  await tap(page, "Main/Profile/Editor/Panel/Close");

  // Aviator: a bet of 10 while bets are open, cashed out by hand once the
  // rocket flies (tried again in the next round when bets were closed or the
  // rocket crashed first, for up to two minutes).
  const kAviator = "Games/Aviator/";
  // In hundredths: a cash-out pays fractions of a chip.
  const aviatorBalance = async () => Math.round(Number((await probe(page, kAviator + "Header/Balance/Amount")).text) * 100);
  await tap(page, "Main/Menu/GameRow/Aviator");
  await tap(page, "Main/Menu/Game1/Panel/Play");
  await until("the Aviator balance", async () => (await aviatorBalance()) > 0, 20);
  let cashedOut = false;
  for (const end = Date.now() + 120000; Date.now() < end && !cashedOut;) {
    const start = await aviatorBalance();
    await tap(page, kAviator + "Controls/Chips/Chip");
    await tap(page, kAviator + "Controls/Panel1/Bet");
    const placed = await until("the bet", async () => (await aviatorBalance()) === start - 1000, 5).catch(() => false);
    if (!placed) {
      await page.waitForTimeout(2000);
      continue;
    }
    // A period that crashes at once (1.00x) never offers the cash-out: the next one.
    const flying = await until("the flight", () => shown(page, kAviator + "Controls/Panel1/CashOut"), 30).catch(() => false);
    if (!flying) {
      console.log("note: the rocket crashed before the bet could be cashed out; betting again");
      continue;
    }
    await tap(page, kAviator + "Controls/Panel1/CashOut");
    await shot(page, "7-aviator-cash-out");
    cashedOut = await until("the cash-out's credit", async () => (await aviatorBalance()) > start - 1000, 15).catch(() => false);
    if (!cashedOut) console.log(`note: no credit for the cash-out (${start / 100} chips before the bet, ${(await aviatorBalance()) / 100} now)`);
  }
  check(cashedOut, "an Aviator bet cashed out by hand is paid out into the balance");
  await tap(page, kAviator + "Back");

  // Rummy at a four-seat table of the server's hub, over the page's
  // WebSocket: the deal, then a turn: a card from the closed pile, dragged
  // onto the open pile.
  const kRummy = "Rummy/RummyTable/";
  const hand = async () => (await probe(page, kRummy + "CardHolder")).children || [];
  await tap(page, "Main/Menu/GameRow/Rummy");
  await tap(page, "Main/Menu/Game3/Panel/FourPlayers");
  const hubSocket = server.base.replace(/^http/, "ws") + "socket";
  const socket = sockets.find((s) => s.url === hubSocket);
  check(!!socket, `the page opened the hub's socket, with nothing more in its address (${sockets.map((s) => s.url).join(", ")})`);
  if (socket) {
    const first = JSON.parse(socket.sent[0] || "{}");
    check(first.op === "auth" && first.token === (await page.evaluate(() => localStorage.getItem("ts.session"))),
          "its first message is the session token");
  }
  // The hub itself names who waits for a table: another player joining the
  // same queue hears the page's player in it, then leaves again.
  const waiting = await hubQueue(browser, server.base, hubSocket);
  check(Array.isArray(waiting) && waiting[0] === "Asha", `the server's hub has the page's player waiting for a table (${JSON.stringify(waiting)})`);
  const dealt = await until("the deal", async () => ((await hand()).length === 13 ? hand() : null), 40).catch(() => null);
  check(!!dealt, "Rummy deals 13 cards");
  if (dealt) {
    await page.waitForTimeout(1500);
    await tap(page, kRummy + "PickCardBtn");
    // A table of four plays two decks: the picked card may be one the hand holds already.
    const added = (now) => {
      const left = [...dealt];
      return now.find((c) => (left.includes(c) ? (left.splice(left.indexOf(c), 1), false) : true));
    };
    const picked = await until("the picked card", async () => {
      const now = await hand();
      return now.length === dealt.length + 1 ? added(now) : null;
    }, 10).catch(() => null);
    check(!!picked, "a card comes from the closed pile");
    await shot(page, "8-rummy-picked");
    if (picked) {
      await page.waitForTimeout(1000);  // the card has landed in the row
      const box = await page.locator("#canvas").boundingBox();
      const card = await probe(page, kRummy + "CardHolder/" + picked), pile = await probe(page, kRummy + "OpenPile");
      // The visible part of the card: a long row may run past the screen's edge.
      const left = Math.max(card.x, 0), right = Math.min(card.x + card.w, box.width);
      await page.mouse.move(box.x + (left + right) / 2, box.y + card.y + card.h / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + pile.x + pile.w / 2, box.y + pile.y + pile.h / 2, { steps: 12 });
      await page.mouse.up();
      const played = await until("the discard", async () => ((await probe(page, kRummy + "OpenPile")).children || []).includes(picked), 10)
        .catch(() => false);
      check(played && (await hand()).length === 13, "dragged onto the open pile, the card ends the turn");
      await shot(page, "9-rummy-turn");
    }
  }
  await page.goto(play);
  await until("the lobby", () => menuShown(page), 20);

  // The server goes away mid-game: the page says so and nothing is lost;
  // back on the same address, the game goes on with the same chips.
  const port = Number(new URL(server.base).port);
  const chips = (await probe(page, "Main/Menu/Header/Balance/Amount")).text;
  server.child.kill("SIGKILL");
  await new Promise((r) => server.child.once("exit", r));
  await tap(page, "Main/Menu/BottomBar/Shop");
  const noticed = await until("the connection notice", () => page.evaluate(() => !document.getElementById("connection").hidden), 20)
    .catch(() => false);
  check(noticed, "with the server gone the page says the connection is lost and the chips are kept");
  await shot(page, "10-server-gone");
  server = await startServer(args.gameserver, work, webBuild, join(work, "server"), port, null);
  await tap(page, "Main/Menu/BottomBar/Home");
  await tap(page, "Main/Menu/BottomBar/Shop");
  const recovered = await until("the notice to go", () => page.evaluate(() => document.getElementById("connection").hidden), 20).catch(() => false);
  check(recovered && (await probe(page, "Main/Menu/Header/Balance/Amount")).text === chips, `the server back, the notice goes and the balance is still ${chips}`);
  await tap(page, "Main/Menu/BottomBar/Home").catch(() => {});

  // A reload keeps the player logged in.
  await page.reload();
  await until("the first frame after the reload", () => page.evaluate(() => document.body.dataset.firstFrame === "1"));
  check(await until("the lobby after the reload", () => menuShown(page), 20).catch(() => false), "after a reload the player is still logged in");
  await shot(page, "11-reloaded");

  // A token the server refuses at reload: the login form asks again, saying why.
  await page.evaluate(() => localStorage.setItem("ts.session", "not-a-session"));
  await page.reload();
  await until("the first frame", () => page.evaluate(() => document.body.dataset.firstFrame === "1"));
  const asked = await until("the login form", () => shown(page, kLogin + "Login"), 20).catch(() => null);
  check(asked && !(await menuShown(page)), "a refused token brings the login form back");
  await page.waitForTimeout(300);
  await shot(page, "12-token-refused");

  // A second start without the network: the service worker's shell brings
  // the login screen.
  await context.setOffline(true);
  await page.reload();
  check(await until("the login form offline", () => shown(page, kLogin + "Login"), 20).catch(() => false),
        "offline, a second start still reaches the login screen");
  await shot(page, "13-offline");
  await context.setOffline(false);

  // A page whose program file is missing says so instead of staying blank
  // (a fresh browser, so no service worker has the file).
  const fresh = await browser.newContext({ ...phoneShape, serviceWorkers: "block" });
  const bare = await fresh.newPage();
  await bare.route("**/*.wasm", (route) => route.fulfill({ status: 404, body: "" }));
  await bare.goto(play);
  const problem = await until("the problem message", () => bare.evaluate(() => document.body.dataset.problem), 20).catch(() => "");
  check(/could not be loaded/.test(problem), "without the program file the page says it could not be loaded");
  await bare.screenshot({ path: join(out, "14-no-wasm.png") });
} catch (error) {
  ++failures;
  console.log("FAIL " + error.message);
  for (const p of browser.contexts().flatMap((c) => c.pages())) await p.screenshot({ path: join(out, "failure.png") }).catch(() => {});
  console.log("the page's last requests:\n" + exchanges.slice(-8).join("\n"));
  console.log("the server said:\n" + server.log().split("\n").slice(-15).join("\n"));
} finally {
  await browser.close();
  server.child.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed; screenshots in ${out}` : `all checks passed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
