// Drives headless Firefox through Marionette, its remote protocol over TCP
// (no packages needed): loads the page from URL under a slow network and
// once with demo.data refused, clicks start and runs the whole timeline in
// real time with its sound recorded, then once more with Escape, and writes
// to OUT the files drive.js writes, for the same checks: loading.txt,
// failed.txt, console.txt, shots.txt with NAME.ppm, errors.txt, sound.txt,
// end.txt, layout.txt, escape.txt, capture.raw, capture.txt, sound-calls.txt
// and work.txt. Marionette can neither run a script before the page's own
// nor shape the network, so the page comes through a server of this
// script's own in front of URL, which puts the run's hooks at the top of
// the page, sends slowly or refuses a file, and takes the large values the
// page posts. The sound goes to Firefox's stand-in output, or where it has
// none (ESR 140) to the server that PULSE_SERVER names.
// Firefox has no virtual time, so the page is watched as it plays: a shot is
// read when the demo clock has passed its moment, and its clock is that of
// the last drawing onto the canvas before the copy, so the frame's own
// readings lie just before it however late the copy came.
// Usage: node drive-firefox.js URL OUT
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const pageHooks = require('./page-hooks.js');

const [url, out] = process.argv.slice(2);

function fail(msg) {
  process.stderr.write(`drive-firefox.js: ${msg}\n`);
  process.exit(1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A file of URL: its status, type and bytes.
function get(from) {
  return new Promise((resolve, reject) => http.get(from, (res) => {
    const parts = [];
    res.on('data', (d) => parts.push(d));
    res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'],
                                  body: Buffer.concat(parts) }));
    res.on('error', reject);
  }).on('error', reject));
}

// The files of URL under /RUN/ as run RUN of `runs` needs them: its `hooks`
// at the top of the page, its `refuse` answered with 404 and, if it is
// `slow`, everything for two seconds from the page's own request at about
// 1.5 Mbit/s in all, as drive.js has Chromium's network do.
class Server {
  constructor(runs) {
    this.runs = runs;
    this.free = 0;  // when the slow link has sent what it was given
    this.waiting = [];  // for the values pages post
  }
  // The next value a page posts to /value, as JSON.
  nextValue() {
    return new Promise((resolve) => this.waiting.push(resolve));
  }
  async start() {
    this.http = http.createServer((req, res) => this.serve(req, res).catch(() => res.destroy()));
    await new Promise((resolve) => this.http.listen(0, '127.0.0.1', resolve));
    this.url = `http://127.0.0.1:${this.http.address().port}/`;
  }
  async serve(req, res) {
    if (req.method === 'POST' && req.url === '/value') {
      const parts = [];
      for await (const d of req) parts.push(d);
      res.end();
      return this.waiting.shift()(JSON.parse(Buffer.concat(parts).toString()));
    }
    const [, name, file] = req.url.match(/^\/([^/]*)\/([^?]*)/) || [];
    const run = this.runs[name];
    if (!run || file === run.refuse) {
      res.writeHead(404, { 'Content-Length': 0 });
      return res.end();
    }
    const got = await get(new URL(file || 'index.html', url));
    const headers = { 'Content-Type': got.type, 'Cache-Control': 'no-store' };
    let body = got.body;
    if (file === '' || file === 'index.html') {
      if (run.slow) run.slowUntil = Date.now() + 2000;
      const top = `<head>\n<script>${run.hooks || ''}</script>`;
      body = Buffer.from(body.toString().replace('<head>', () => top));
      headers['Content-Type'] = 'text/html; charset=utf-8';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(got.status, headers);
    await this.send(res, body, run.slowUntil || 0);
  }
  // Piece by piece, each once the slow link would have carried it, until
  // `until`; the rest at once.
  async send(res, body, until) {
    const perMs = 1.5e6 / 8 / 1000;
    let at = 0;
    for (; at < body.length && Date.now() < until; at += 4096) {
      const piece = body.subarray(at, at + 4096);
      this.free = Math.max(Date.now(), this.free) + piece.length / perMs;
      await sleep(this.free - Date.now());
      res.write(piece);
    }
    res.end(body.subarray(at));
  }
  close() {
    if (this.http) this.http.close();
  }
}

// Port 0: Firefox picks a free one and names it in the profile, so that
// runs side by side never meet. The rest keeps it off the network and quiet.
const prefs = {
  'marionette.port': 0,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.page': 0,
  'app.update.disabledForTesting': true,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'extensions.update.enabled': false,
  'browser.region.update.enabled': false,
  // The sound's context runs from when the page makes it, as in Chromium's
  // runs, so that the output's opening at the click is not counted against
  // the demo's clock. The page still waits for the click to start.
  'media.autoplay.default': 0,
  'media.autoplay.block-webaudio': false,
  // Without a sound server the context would stay suspended: Firefox's
  // stand-in output then runs it, on a clock of its own, a few per cent off
  // the wall's; every sound check but the spacing against the demo clock
  // is judged on the context's own frames. ESR 140 knows no such output
  // and plays to the sound server of run-web-test.sh.
  'media.cubeb.force_mock_context': true,
};

class Firefox {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-firefox-'));
    const pref = ([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`;
    const lines = Object.entries(prefs).map(pref);
    fs.writeFileSync(path.join(this.profile, 'user.js'), lines.join(''));
    // In a process group of its own, so that its content processes end with
    // it.
    const args = ['firefox-esr', '--headless', '--marionette', '--no-remote', '--profile',
                  this.profile, '--window-size=800,600', 'about:blank'];
    this.proc = spawn(args[0], args.slice(1), {
      stdio: ['ignore', 'ignore', 'pipe'],
      detached: true,
      env: { ...process.env, MOZ_HEADLESS: '1' },
    });
    // Nor may they, or the profile, outlive this script when it fails.
    process.on('exit', () => {
      this.killGroup();
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
    });
    this.log = [];
    this.proc.stderr.on('data', (d) => this.log.push(d));
    this.exited = new Promise((resolve) => this.proc.on('exit', resolve));
    this.next = 1;
    this.waiting = new Map();
  }
  // The port Firefox chose, once it listens.
  async port() {
    const file = path.join(this.profile, 'MarionetteActivePort');
    for (const until = Date.now() + 60000; Date.now() < until; await sleep(100)) {
      if (this.proc.exitCode !== null) fail(`Firefox exited: ${Buffer.concat(this.log)}`);
      if (fs.existsSync(file)) {
        const p = parseInt(fs.readFileSync(file, 'utf8'), 10);
        if (p > 0) return p;
      }
    }
    fail('Firefox did not open its Marionette port within 60 s');
  }
  async connect() {
    const port = await this.port();
    this.sock = net.connect(port, '127.0.0.1');
    let buf = Buffer.alloc(0);
    let hello;
    const greeted = new Promise((resolve) => { hello = resolve; });
    // Each message is "LENGTH:JSON"; the first is the server's greeting.
    this.sock.on('data', (d) => {
      buf = Buffer.concat([buf, d]);
      for (;;) {
        const colon = buf.indexOf(':');
        if (colon < 0) break;
        const len = parseInt(buf.subarray(0, colon).toString(), 10);
        if (buf.length < colon + 1 + len) break;
        const m = JSON.parse(buf.subarray(colon + 1, colon + 1 + len).toString());
        buf = buf.subarray(colon + 1 + len);
        if (Array.isArray(m)) this.receive(m);
        else hello(m);
      }
    });
    // A Firefox that has gone answers nothing: what waits on it fails.
    this.sock.on('error', (e) => this.waiting.forEach((w) => w.reject(e)));
    this.sock.on('close', () => this.waiting.forEach(
      (w) => w.reject(new Error(`${w.cmd}: Firefox closed the connection`))));
    await greeted;
    await this.send('WebDriver:NewSession',
                    { capabilities: { alwaysMatch: { pageLoadStrategy: 'normal' } } });
  }
  receive([, id, error, result]) {
    const w = this.waiting.get(id);
    if (!w) return;
    this.waiting.delete(id);
    if (error) w.reject(new Error(`${w.cmd}: ${error.error}: ${error.message}`));
    else w.resolve(result);
  }
  send(cmd, params = {}) {
    const id = this.next++;
    const body = Buffer.from(JSON.stringify([0, id, cmd, params]));
    this.sock.write(`${body.length}:`);
    this.sock.write(body);
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, cmd }));
  }
  // The value of a function body run in the page.
  async run(body, args = []) {
    return (await this.send('WebDriver:ExecuteScript', { script: body, args })).value;
  }
  killGroup() {
    try {
      process.kill(-this.proc.pid, 'SIGKILL');
    } catch (e) {
      // The whole group has gone already.
    }
  }
  async close() {
    // Asked to quit, it finishes writing its profile before it exits.
    if (this.sock) this.send('Marionette:Quit').catch(() => {});
    const late = setTimeout(() => this.killGroup(), 10000);
    await this.exited;
    clearTimeout(late);
    this.killGroup();
    if (this.sock) this.sock.destroy();
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// The demo clock (SDL_GetTicks) once the program has set it, else -1.
const clock = "typeof SDL === 'object' && SDL.startTime ? Date.now() - SDL.startTime : -1";

async function waitFor(ff, expr, timeoutMs) {
  for (const until = Date.now() + timeoutMs; ; await sleep(20)) {
    const v = await ff.run(`return ${expr};`);
    if (v !== undefined && v !== null && v !== false && v !== -1) return v;
    if (Date.now() > until) return undefined;
  }
}

async function openPage(ff, at) {
  await ff.send('WebDriver:Navigate', { url: at });
  const ready = "document.body.dataset.ready === '1' || document.body.dataset.loadError";
  const v = await waitFor(ff, ready, 90000);
  if (v === undefined) fail('the page was not ready to start after 90 s');
  if (v !== true) fail(`the page could not load ${v}`);
}

// Put at the top of the timeline's page: the console's lines stamped in ms
// since the click, the rest of the console and the page's exceptions in ms
// since the page opened, and the clock at each drawing onto the canvas.
const timelineHooks = `(() => {
  window.webLines = [];
  window.webErrors = [];
  window.webDrawn = -1;
  const t0 = Date.now();
  document.addEventListener('click', () => { window.webClicked = Date.now(); }, true);
  const log = console.log.bind(console);
  console.log = (...args) => {
    window.webLines.push([Date.now() - window.webClicked, args.join(' ')]);
    log(...args);
  };
  for (const type of ['error', 'warn', 'info', 'debug']) {
    const f = console[type].bind(console);
    console[type] = (...args) => {
      window.webErrors.push([Date.now() - t0, args.join(' ')]);
      f(...args);
    };
  }
  window.addEventListener('error', (e) => window.webErrors.push([Date.now() - t0, e.message]));
  window.addEventListener('unhandledrejection',
                          (e) => window.webErrors.push([Date.now() - t0, String(e.reason)]));
  const proto = CanvasRenderingContext2D.prototype;
  for (const m of ['drawImage', 'putImageData', 'fillRect', 'clearRect']) {
    const f = proto[m];
    proto[m] = function (...args) {
      if (this.canvas.id === 'screen') window.webDrawn = ${clock};
      return f.apply(this, args);
    };
  }
})();`;

// What each of the server's runs is given.
const runs = {
  loading: { hooks: pageHooks.stampLoading, slow: true },
  failed: { refuse: 'demo.data' },
  timeline: { hooks: timelineHooks + pageHooks.recordWork + pageHooks.holdAudio(1000) +
                     pageHooks.tapAudio(true) },
};

async function click(ff) {
  const el = await ff.send('WebDriver:FindElement', { using: 'css selector', value: '#overlay' });
  await ff.send('WebDriver:ElementClick', { id: Object.values(el.value)[0] });
}

// The canvas as RGB in base64 and the clock of its last drawing, in one task,
// so that the frame is whole and the clock is its own.
const grabScript = `
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
    rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
  }
  let s = '';
  for (let i = 0; i < rgb.length; i += 0x8000)
    s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return { drawn: window.webDrawn, w: c.width, h: c.height, rgb: btoa(s) };`;

async function grab(ff) {
  const v = await ff.run(grabScript);
  const head = Buffer.from(`P6\n${v.w} ${v.h}\n255\n`);
  return { drawn: v.drawn, ppm: Buffer.concat([head, Buffer.from(v.rgb, 'base64')]) };
}

// The shots of drive.js, each taken from `from` on the demo clock until one
// drawn at a clock that `fits` comes, and given up at `until`. Before the
// gravestone's switch at 46 s the latest drawn wholly before it is kept, one
// every 100 ms; after it, the first drawn 100 ms past it.
const plan = [
  { name: 'opening', from: 1000, until: 1800 },  // the noise starts at 2 s
  { name: 'reveal', from: 21500, until: 22500 },
  { name: 'closing', from: 42000, until: 43000 },
  { name: 'stone1', from: 45300, until: 46000, fits: (c) => c < 46000, latest: true },
  { name: 'stone2', from: 46300, until: 48000, fits: (c) => c >= 46100 },
];

// Which of the mixer's chunks play, as Emscripten's SDL keeps them, with the
// clock, the exit status and the ms since the click.
const stateScript = `
  const ids = SDL.channels.filter((c) => c.audio && !c.audio.paused)
                          .map((c) => SDL.audios.indexOf(c.audio.resource));
  return { clock: ${clock}, context: SDL.audioContext ? SDL.audioContext.state : 'none',
           ids: ids.join(' '), status: document.body.dataset.exitStatus,
           since: Date.now() - window.webClicked };`;

// Takes the shots of `plan` that are due at clock `now`.
async function shoot(ff, now, shots) {
  for (const p of plan) {
    if (p.done || now < p.from || (p.at !== undefined && now < p.at + 100)) continue;
    const g = await grab(ff);
    p.at = now;
    if (g.drawn >= p.from - 100 && (!p.fits || p.fits(g.drawn))) {
      fs.writeFileSync(path.join(out, `${p.name}.ppm`), g.ppm);
      shots.set(p.name, g.drawn);
      if (!p.latest) p.done = true;
    }
    if (now >= p.until) p.done = true;
  }
}

// The whole timeline in real time: the shots at their moments, and the mixer
// sampled every 200 ms of the demo clock until the page ends.
async function fullRun(ff, server) {
  await openPage(ff, `${server.url}timeline/`);
  await click(ff);
  if ((await waitFor(ff, clock, 15000)) === undefined) fail('the demo did not start');
  const shots = new Map();
  const sound = [];
  let s;
  for (let sample = 200; ; await sleep(40)) {
    s = await ff.run(stateScript);
    if (s.status !== null || s.since > 70000) break;
    if (s.clock >= sample) {
      sound.push(`${s.clock}\t${s.context}\t${s.ids}\n`);
      sample = (Math.floor(s.clock / 200) + 1) * 200;
    }
    await shoot(ff, s.clock, shots);
  }
  const text = (lines) => lines.map((l) => `${l[0]}\t${l[1]}\n`).join('');
  const taken = plan.filter((p) => shots.has(p.name));
  fs.writeFileSync(path.join(out, 'shots.txt'),
                   taken.map((p) => `${shots.get(p.name)}\t${p.name}\n`).join(''));
  fs.writeFileSync(path.join(out, 'sound.txt'), sound.join(''));
  fs.writeFileSync(path.join(out, 'end.txt'),
                   `${s.since}\t${s.status === null ? 'running' : s.status}\n`);
  fs.writeFileSync(path.join(out, 'console.txt'), text(await ff.run('return window.webLines;')));
  fs.writeFileSync(path.join(out, 'errors.txt'), text(await ff.run('return window.webErrors;')));
  // No first-frame.txt: without virtual time the wait from the click to
  // the first frame cannot be told from a machine slow to draw it, so here
  // work.txt alone shows that nothing was left to do after the click.
  pageHooks.writeRows(out, 'work.txt', await ff.run('return window.webWork;'));
  // Marionette carries a large value slowly (about 0.1 s for each second of
  // the recording), so the page posts those to the server. The post is a
  // fetch after the click, so it comes after work.txt has been written.
  const value = async (expr) => {
    const posted = server.nextValue();
    await ff.run(`fetch('/value', { method: 'POST', body: JSON.stringify(${expr} ?? null) });`);
    return posted;
  };
  await pageHooks.saveCapture(value, out);
}

// The files at about 1.5 Mbit/s for two seconds, then at full speed; then
// the click. loading.txt: ms since the page opened, tab, the overlay's
// text; its last lines the click and the first drawing after it.
async function loadingRun(ff, server) {
  await openPage(ff, `${server.url}loading/`);
  await click(ff);
  await waitFor(ff, 'window.webDrawn', 5000);
  const seen = await ff.run('return window.webLoading;');
  const [clicked, drawn] = await ff.run('return [window.webClick, window.webDrawn];');
  seen.push([clicked, 'click'], [drawn === null ? -1 : drawn, 'drawn']);
  pageHooks.writeRows(out, 'loading.txt', seen);
}

// demo.data answered with 404: the page must say so. failed.txt: the
// overlay's text once it has failed, or after 15 s.
async function failedRun(ff, server) {
  await ff.send('WebDriver:Navigate', { url: `${server.url}failed/` });
  await waitFor(ff, 'document.body.dataset.loadError', 15000);
  const text = await ff.run("return document.getElementById('overlay').textContent;");
  pageHooks.writeRows(out, 'failed.txt', [[0, text]]);
}

// The canvas's place in the viewport, to a tenth of a pixel (Firefox keeps
// lengths in 60ths: 720 * 4 / 3 comes out as 959.983), and the overlay's text.
const layoutScript = `
  const r = document.getElementById('screen').getBoundingClientRect();
  const o = document.getElementById('overlay');
  const px = (v) => Math.round(v * 10) / 10;
  return [px(r.left), px(r.top), px(r.width), px(r.height),
          getComputedStyle(document.getElementById('screen')).imageRendering,
          getComputedStyle(o).display === 'none' ? '-' : o.textContent].join(' ');`;

// A 1280 x 720 viewport: the window's frame is whatever is left over.
async function setViewport(ff, w, h) {
  for (let i = 0; i < 3; ++i) {
    const [iw, ih] = await ff.run('return [window.innerWidth, window.innerHeight];');
    if (iw === w && ih === h) return;
    const r = await ff.send('WebDriver:GetWindowRect');
    await ff.send('WebDriver:SetWindowRect',
                  { width: r.width + w - iw, height: r.height + h - ih });
  }
}

// Escape three seconds in: the page must end at once.
async function escapeRun(ff) {
  await openPage(ff, url);
  await setViewport(ff, 1280, 720);
  const before = await ff.run(layoutScript);
  await click(ff);
  const after = await ff.run(layoutScript);
  fs.writeFileSync(path.join(out, 'layout.txt'), `0\t${before}\n1\t${after}\n`);
  if ((await waitFor(ff, clock, 15000)) === undefined) fail('the demo did not start');
  await sleep(3000);
  const pressed = Date.now();
  await ff.send('WebDriver:PerformActions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value: '\uE00C' },  // Escape
      { type: 'pause', duration: 30 },
      { type: 'keyUp', value: '\uE00C' },
    ] }],
  });
  const status = await waitFor(ff, 'document.body.dataset.exitStatus', 5000);
  fs.writeFileSync(path.join(out, 'escape.txt'),
                   `${Date.now() - pressed}\t${status === undefined ? 'running' : status}\n`);
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  // Well past the runs' own bounds, so that nothing can hang the test.
  setTimeout(() => fail('still running after 240 s'), 240000).unref();
  const ff = new Firefox();
  const server = new Server(runs);
  try {
    await server.start();
    await ff.connect();
    await loadingRun(ff, server);
    await failedRun(ff, server);
    await fullRun(ff, server);
    await escapeRun(ff);
  } catch (e) {
    fail(e.message);
  } finally {
    await ff.close();
    server.close();
  }
}

main();
