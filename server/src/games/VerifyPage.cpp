// The standalone verification page: everything is computed in the browser
// (Web Crypto) from the public answers of `fairness/round` and
// `fairness/epoch`; the server only serves the page.

#include "base/ServerContext.h"
#include "games/Epochs.h"
#include "games/FairnessEndpoints.h"
#include "http/HtmlPage.h"

namespace gameserver {

namespace {

// The script's `check` fetches the round, then its epoch, and gives up early only when the round
// is refused or its seed is not public. Otherwise it goes on after a miss, so the visitor sees the
// other steps too; `say` clears `ok` for good, and one miss means Not verified. Example: in an
// epoch from round 101, round 105 has link 5, so five SHA-256 passes over its seed must give the
// head. `uniform(10)` accepts x below 4294967290 and redraws for the six values above, which keeps
// the ten numbers equally likely.
constexpr const char* kBody = R"html(
<form id="ask">
  <p><label>Game <select id="game">
    <option value="dragon_tiger">Dragon Tiger</option>
    <option value="fun_target">Fun Target</option>
    <option value="aviator">Aviator</option></select></label>
  <label>Round <input id="round" inputmode="numeric" size="12"></label></p>
  <p><label>Public key <input id="key" size="66" value="@KEY@"></label></p>
  <p><label>Your seed for the round (optional) <input id="mine" size="66"></label></p>
  <p><label>Aviator house edge (basis points) <input id="edge" size="6" value="300"></label>
  <button id="check" type="submit">Check</button></p>
</form>
<p id="verdict"></p>
<ol id="steps"></ol>
<h2>Formulas</h2>
<ul>
<li>Epoch: seeds s<sub>N</sub> &rarr; s<sub>i&minus;1</sub> = SHA-256(s<sub>i</sub>) &rarr; head s<sub>0</sub>. Round r of
  an epoch from round F uses s<sub>j</sub>, j = r &minus; F + 1; so SHA-256 applied j times to its seed gives the head,
  and SHA-256(seed) is its <code>hash</code>.</li>
<li>The epoch is signed with Ed25519 over the text
  <code>epoch\ngame=&hellip;\nnumber=&hellip;\nfirst_round=&hellip;\nrounds=&hellip;\nhead=&hellip;\ndelay=&hellip;\nsalt=&hellip;\npublished_at=&hellip;\n</code>;
  use the public key you trust, not one a server hands you.</li>
<li>Players' seeds: M = SHA-256 of the round's sorted list of seeds (64 hex digits each), their raw bytes end to
  end. The epoch's salt is the same digest of the seeds of the rounds its <code>salt</code> line names.</li>
<li>Key: k = HMAC-SHA256(key = seed, message = salt &#8214; M) (32 + 32 bytes; no salt for a round outside
  epochs), then D times k = SHA-256(k), D the epoch's <code>delay</code>. Rounds drawn before seeds were mixed in
  (no M) use the seed as the key.</li>
<li>Stream: HMAC-SHA256(key = k, message = "&lt;game&gt;:&lt;round id&gt;:&lt;i&gt;") for i = 0, 1, 2, &hellip;,
  the 32-byte blocks laid end to end.</li>
<li>uniform(n): the next 4 bytes as a big-endian x; if x &lt; n &times; floor(2<sup>32</sup> / n) the value is
  x mod n, else take the next 4 bytes.</li>
<li>Dragon Tiger: deck = cards 1..52; for i = 51 down to 1, j = uniform(i + 1), swap deck[i] and deck[j]. Dragon is
  deck[0], Tiger deck[1]; card = suit &times; 13 + rank + 1 (Hearts, Diamonds, Clubs, Spades; Ace .. King), the higher
  rank wins, Ace lowest, equal ranks tie.</li>
<li>Fun Target: the number is uniform(10).</li>
<li>Aviator: u = (first 8 bytes, big-endian) &gt;&gt; 12, divided by 2<sup>52</sup>; crash point =
  max(1.00, floor(100 &times; (1 &minus; e) / (1 &minus; u)) / 100) with house edge e.</li>
</ul>
<script>
const $ = id => document.getElementById(id);
const hex = bytes => Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
const unhex = text => /^([0-9a-fA-F]{2})+$/.test(text) ? new Uint8Array(text.match(/../g).map(b => parseInt(b, 16))) : null;
const utf8 = text => new TextEncoder().encode(text);
const sha256 = async bytes => new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
async function hmac(key, message) {
  const k = await crypto.subtle.importKey('raw', key, {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']);
  return new Uint8Array(await crypto.subtle.sign('HMAC', k, typeof message === 'string' ? utf8(message) : message));
}
// D rounds of SHA-256 over 32 bytes, written out so that millions run in
// seconds (one padded block each).
const K = new Uint32Array([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
  0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
  0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
  0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
  0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
  0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
  0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
  0xc67178f2]);
const H0 = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
function delay(bytes, times) {
  const w = new Uint32Array(64), h = new Uint32Array(8);
  for (let i = 0; i < 8; ++i) h[i] = (bytes[4 * i] << 24) | (bytes[4 * i + 1] << 16) | (bytes[4 * i + 2] << 8) | bytes[4 * i + 3];
  const r = (x, n) => (x >>> n) | (x << (32 - n));
  for (let t = 0; t < times; ++t) {
    for (let i = 0; i < 8; ++i) w[i] = h[i];
    w[8] = 0x80000000; for (let i = 9; i < 15; ++i) w[i] = 0; w[15] = 256;
    for (let i = 16; i < 64; ++i) {
      const a = w[i - 15], b = w[i - 2];
      w[i] = (w[i - 16] + (r(a, 7) ^ r(a, 18) ^ (a >>> 3)) + w[i - 7] + (r(b, 17) ^ r(b, 19) ^ (b >>> 10))) >>> 0;
    }
    let [a, b, c, d, e, f, g, k] = H0;
    for (let i = 0; i < 64; ++i) {
      const t1 = (k + (r(e, 6) ^ r(e, 11) ^ r(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) >>> 0;
      const t2 = ((r(a, 2) ^ r(a, 13) ^ r(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
      k = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
    }
    const v = [a, b, c, d, e, f, g, k];
    for (let i = 0; i < 8; ++i) h[i] = (H0[i] + v[i]) >>> 0;
  }
  const out = new Uint8Array(32);
  for (let i = 0; i < 8; ++i) { out[4 * i] = h[i] >>> 24; out[4 * i + 1] = h[i] >>> 16; out[4 * i + 2] = h[i] >>> 8; out[4 * i + 3] = h[i]; }
  return out;
}
const concat = parts => { const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0)); let at = 0;
  for (const p of parts) { all.set(p, at); at += p.length; } return all; };
const listDigest = async list => sha256(concat([...list].sort().map(unhex)));
function stream(key, game, id) {
  let block = new Uint8Array(0), used = 0, i = 0;
  const next = async () => {
    if (used === block.length) { block = await hmac(key, `${game}:${id}:${i++}`); used = 0; }
    return block[used++];
  };
  const uniform = async n => {
    const limit = n * Math.floor(2 ** 32 / n);
    for (;;) {
      let x = 0;
      for (let k = 0; k < 4; ++k) x = x * 256 + await next();
      if (x < limit) return x % n;
    }
  };
  return {next, uniform};
}
async function post(path, fields) {
  const reply = await fetch(path, {method: 'POST', body: new URLSearchParams(fields),
                                   headers: {'Content-Type': 'application/x-www-form-urlencoded'}});
  return reply.json();
}
const card = c => ['Hearts', 'Diamonds', 'Clubs', 'Spades'][Math.floor((c - 1) / 13)] + ' ' +
                  ['A', '2', '3', '4', '5', '6', '7', '8', '9', '10', 'J', 'Q', 'K'][(c - 1) % 13];
async function check(game, id, keyHex, edgeBp, mine) {
  const steps = [];
  let ok = true;
  const say = (good, line) => { steps.push((good ? '\u2713 ' : '\u26a0 ') + line); ok = ok && good; };
  const round = await post('fairness/round', {game, round_id: id});
  if (round.status !== 'success') return {ok: false, steps: ['\u26a0 ' + round.message]};
  const seed = unhex(round.seed || '');
  if (!seed || seed.length !== 32) return {ok: false, steps: ['\u26a0 The seed is not public yet']};
  say(hex(await sha256(seed)) === String(round.hash).toLowerCase(), `SHA-256(seed) is the round's hash ${round.hash}`);

  const epoch = await post('fairness/epoch', {game, round_id: id});
  if (epoch.status !== 'success') {
    say(false, epoch.message);
  } else {
    if (epoch.salt_contributions && epoch.salt)
      say(hex(await listDigest(epoch.salt_contributions)) === epoch.salt,
          `the epoch's ${epoch.salt_contributions.length} salt seeds hash to its salt ${epoch.salt}`);
    const signed = `epoch\ngame=${epoch.game}\nnumber=${epoch.number}\nfirst_round=${epoch.first_round}\n` +
                   `rounds=${epoch.rounds}\nhead=${epoch.head}\ndelay=${epoch.delay}\nsalt=${epoch.salt_rule}\n` +
                   `published_at=${epoch.published_at}\n`;
    let holds = false;
    try {
      const key = await crypto.subtle.importKey('raw', unhex(keyHex), {name: 'Ed25519'}, false, ['verify']);
      holds = await crypto.subtle.verify({name: 'Ed25519'}, key, unhex(epoch.signature), utf8(signed));
    } catch (failure) {
      steps.push('\u26a0 The signature could not be checked here: ' + failure);
    }
    say(holds && epoch.game === game, `epoch ${epoch.number} of ${epoch.game} is signed by the key`);
    const link = id - epoch.first_round + 1;
    if (link < 1 || link > epoch.rounds) {
      say(false, `round ${id} is outside epoch ${epoch.number}`);
    } else {
      let value = seed;
      for (let i = 0; i < link; ++i) value = await sha256(value);
      say(hex(value) === epoch.head, `SHA-256 applied ${link} times to the seed gives the head ${epoch.head}`);
    }
  }

  let key = seed;
  if (round.digest) {
    const list = round.contributions || [];
    if (mine) say(list.includes(mine.toLowerCase()), `your seed ${mine.slice(0, 8)}… is in the round's list`);
    say(hex(await listDigest(list)) === round.digest, `the ${list.length} players' seeds hash to M = ${round.digest}`);
    if (epoch.status === 'success') {
      say(round.delay === epoch.delay, `the round's delay D = ${round.delay} is its epoch's`);
      say((round.salt || '') === (epoch.salt || ''), `the round's salt is its epoch's`);
    }
    const salt = round.salt ? unhex(round.salt) : new Uint8Array(0);
    key = delay(await hmac(seed, concat([salt, unhex(round.digest)])), round.delay);
    steps.push(`✓ the key after ${round.delay} SHA-256 iterations is ${hex(key)}`);
  }
  const result = round.result;
  const s = stream(key, game, id);
  if (game === 'dragon_tiger') {
    const deck = Array.from({length: 52}, (_, i) => i + 1);
    for (let i = 51; i >= 1; --i) { const j = await s.uniform(i + 1); [deck[i], deck[j]] = [deck[j], deck[i]]; }
    const [d, t] = [deck[0], deck[1]];
    const winner = (d - 1) % 13 > (t - 1) % 13 ? 'Dragon' : (t - 1) % 13 > (d - 1) % 13 ? 'Tiger' : 'Tie';
    say(result && result.dragon_card_id === d && result.tiger_card_id === t && result.win_card === winner,
        `the seed deals Dragon ${card(d)}, Tiger ${card(t)}: ${winner}`);
  } else if (game === 'fun_target') {
    const number = await s.uniform(10);
    say(Number(result) === number, `the seed draws number ${number}`);
  } else {
    let bits = 0n;
    for (let i = 0; i < 8; ++i) bits = bits * 256n + BigInt(await s.next());
    const u = Number(bits >> 12n) / 2 ** 52;
    const point = Math.max(100, Math.floor(100 * (1 - edgeBp / 10000) / (1 - u)));
    const shown = result && result.crash_at ? Math.round(parseFloat(result.crash_at) * 100) : -1;
    say(shown === point, `the seed crashes at ${(point / 100).toFixed(2)}x`);
  }
  return {ok, steps};
}
async function run() {
  $('verdict').textContent = 'Checking\u2026';
  $('steps').replaceChildren();
  let outcome;
  try {
    outcome = await check($('game').value, Number($('round').value), $('key').value.trim(), Number($('edge').value),
                          $('mine').value.trim());
  } catch (failure) {
    outcome = {ok: false, steps: ['\u26a0 ' + failure]};
  }
  for (const line of outcome.steps) {
    const item = document.createElement('li');
    item.textContent = line;
    $('steps').append(item);
  }
  $('verdict').textContent = outcome.ok ? '\u2713 Verified' : '\u26a0 Not verified';
  $('verdict').dataset.done = outcome.ok ? 'verified' : 'failed';
}
$('ask').addEventListener('submit', event => { event.preventDefault(); run(); });
const query = new URLSearchParams(location.search);
if (query.get('game')) $('game').value = query.get('game');
if (query.get('round_id')) { $('round').value = query.get('round_id'); run(); }
</script>
)html";

}  // namespace

// Neither the database nor the form is read here. The browser takes `game` and `round_id` from the
// page's own address, sets the game first because `run` reads the fields as it starts, and checks
// at once if a round is given; otherwise it waits for the submit. An exception inside `check`,
// such as a failed fetch, is caught in `run` and shown as a step with Not verified. The fetch
// paths are relative, so the page has to be served from an address where `fairness/round` and
// `fairness/epoch` resolve to the endpoints.
Reply FairnessEndpoints::VerifyPage(const ServerContext& server, Database&, const Form&)
{
    // A copy is made because the constant is shared between requests and the key is put into the
    // text below. The key is the only value filled in here: the house edge field keeps the 300
    // written in the markup, so a server with another edge needs that default changed or the
    // visitor's own entry. Example for u = 0.5: 300 basis points give 100 × 0.97 / 0.5 = 194,
    // shown as 1.94x, while 100 basis points give 198, and the comparison with the stored crash
    // point would fail.
    std::string body = kBody;
    // Only the hex of the public key goes to the page, derived from the signing key, which itself
    // must not reach the markup. The value merely prefills an editable field, so a visitor can
    // replace it with a key obtained elsewhere. The script decodes whatever stands there with
    // `unhex`, which gives null for an odd number of digits or a character outside hex. The import
    // then fails, the failure is listed as a step, and `holds` stays false, so the epoch's
    // signature counts as not verified.
    std::string key = Epochs::PublicKeyHex(server.epochSigningKey);
    // The marker must stay in the body: if `find` came back with npos, `replace` would throw
    // std::out_of_range. The 5 is the marker's length and changes with it. Only the first
    // occurrence is replaced, so the same text must not appear earlier in the markup. The value
    // lands inside a double-quoted attribute, hence the escaping.
    body.replace(body.find("@KEY@"), 5, HtmlPage::Escape(key));
    // The body is finished markup with its own inline script, so it must be passed on unescaped.
    // The script stands after the form, the verdict and the step list because it looks up the form
    // as soon as it runs; moved ahead of them, it would find nothing to attach the submit handler
    // to. When a check ends, the verdict element also carries `data-done`, set to `verified` or
    // `failed`, which lets other code tell the outcome without reading the text.
    return Reply::Page(HtmlPage::Document("Verify a round", "VERIFY A ROUND", body));
}

}  // namespace gameserver
