// Drives headless Chromium through its DevTools protocol over a pipe (no
// packages needed): loads the page from URL under a slow network and once
// with demo.data refused, runs the whole timeline in virtual time, then once
// more in real time with its sound recorded and Escape, and writes to OUT
// what the checks read: loading.txt (ms since the page opened, tab, the
// overlay's text; then the click and the first drawing after it),
// failed.txt (the overlay's text with demo.data refused), console.txt (ms
// since the click, tab, line), shots.txt (demo clock, tab, name) with
// NAME.ppm frames of the canvas, errors.txt (ms since the page opened, tab,
// a line of the console other than standard output's, or an exception),
// sound.txt (demo clock, tab, the audio context's state, tab, the chunks
// playing, by number, every 200 ms), end.txt (ms since the click and exit
// status), layout.txt (the canvas and the overlay before and after the
// click), escape.txt (ms from Escape to the end, and exit status), and of
// the real-time run's sound capture.raw (16-bit stereo at the context's
// rate), capture.txt (the rate, tab, the context's frame of its first) and
// sound-calls.txt (demo clock, tab, "start" or "stop" and the context's
// frame: the buffer sources'); of the timeline's run work.txt (what the page
// fetched, compiled and decoded, and the click, in the order they came; see
// page-hooks.js) and first-frame.txt (ms of virtual time from the click to
// the first drawing, tab, "virtual").
// Usage: node drive.js URL OUT
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const hooks = require('./page-hooks.js');

const [url, out] = process.argv.slice(2);
// Demo clock moments of the real-run test's screenshots: the opening before
// its noise, the reveal, the closing scene and either side of 46 s.
const shots = [
  ['opening', 1000],
  ['reveal', 21500],
  ['closing', 42000],
  ['stone1', 45700],
  ['stone2', 46300],
];

function fail(msg) {
  process.stderr.write(`drive.js: ${msg}\n`);
  process.exit(1);
}

class Browser {
  // `low`: at a low priority, for the runs that time nothing on the wall
  // clock; the one in virtual time keeps the CPU busy while the real runs
  // of the suite beside it need their pace.
  constructor(low = false) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-'));
    const flags = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-sandbox', '--remote-debugging-pipe', '--autoplay-policy=user-gesture-required',
      `--user-data-dir=${this.profile}`, '--window-size=800,600', 'about:blank',
    ];
    // In a process group of its own, so that its helpers end with it.
    const cmd = low ? ['nice', '-n', '15', '/usr/bin/chromium'] : ['/usr/bin/chromium'];
    this.proc = spawn(cmd[0], [...cmd.slice(1), ...flags], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      detached: true,
    });
    // Nor may they outlive this script when it fails.
    process.on('exit', () => this.killGroup());
    this.proc.stderr.on('data', () => {});
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buf = Buffer.alloc(0);
    this.proc.stdio[4].on('data', (d) => {
      buf = Buffer.concat([buf, d]);
      for (let end; (end = buf.indexOf(0)) >= 0; buf = buf.subarray(end + 1))
        this.receive(JSON.parse(buf.subarray(0, end).toString()));
    });
    this.proc.on('exit', () => this.waiting.forEach((w) => w.reject(new Error('Chromium exited'))));
  }
  receive(m) {
    if (m.id && this.waiting.has(m.id)) {
      const w = this.waiting.get(m.id);
      this.waiting.delete(m.id);
      if (m.error) w.reject(new Error(`${w.method}: ${m.error.message}`));
      else w.resolve(m.result);
    } else if (m.method) {
      // A listener that returns true has had its event.
      this.listeners = this.listeners.filter((l) => !l(m));
    }
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }
  killGroup() {
    try {
      process.kill(-this.proc.pid, 'SIGKILL');
    } catch (e) {
      // The whole group has gone already.
    }
  }
  async close() {
    const exited = new Promise((resolve) => this.proc.on('exit', resolve));
    // Asked to close, it finishes writing its profile before it exits; a
    // signal would leave its helpers writing there after it has gone.
    this.send('Browser.close').catch(() => {});
    const late = setTimeout(() => this.proc.kill('SIGKILL'), 10000);
    await exited;
    clearTimeout(late);
    this.killGroup();
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// Rows of [number, text] as lines of "number<TAB>text" in OUT/name.
const writeRows = (name, rows) => hooks.writeRows(out, name, rows);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One page in its own session, with its console and a way to evaluate.
async function openPage(b, beforeLoad, setup) {
  const t0 = Date.now();
  const { targetId } = await b.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await b.send('Target.attachToTarget', { targetId, flatten: true });
  const page = {
    sessionId,
    errors: [],  // the console's lines other than standard output's
    send: (m, p) => b.send(m, p, sessionId),
    // The next event `method` of this page.
    next: (method) => new Promise((resolve) => b.listeners.push((m) => {
      if (m.sessionId !== sessionId || m.method !== method) return false;
      resolve(m.params);
      return true;
    })),
    async eval(expr) {
      const r = await page.send('Runtime.evaluate', { expression: expr, returnByValue: true });
      if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.text}`);
      return r.result.value;
    },
  };
  b.listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const at = Date.now() - t0;
    if (m.method === 'Runtime.consoleAPICalled' && m.params.type !== 'log') {
      page.errors.push([at, m.params.args.map((a) => a.value).join(' ')]);
    } else if (m.method === 'Runtime.exceptionThrown') {
      page.errors.push([at, m.params.exceptionDetails.exception?.description || 'exception']);
    }
  });
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  if (beforeLoad) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: beforeLoad });
  if (setup) await setup(page);
  const loaded = page.next('Page.loadEventFired');
  await page.send('Page.navigate', { url });
  await loaded;
  return page;
}

async function click(page) {
  // The overlay covers the window; a real mouse press is the user gesture.
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: 400, y: 300, button: 'left', clickCount: 1 });
}

// The demo clock (SDL_GetTicks) once the program has set it, else -1.
const clockExpr = "typeof SDL === 'object' && SDL.startTime ? Date.now() - SDL.startTime : -1";
const endedExpr = 'document.body.dataset.exitStatus';

// The page fetches and compiles the program as soon as it opens, in real
// time, however long the machine takes; it says when the click may start it.
async function waitReady(page) {
  const v = await waitFor(page, "document.body.dataset.ready === '1' || document.body.dataset.loadError",
                          90000);
  if (v === undefined) fail('the page was not ready to start after 90 s');
  if (v !== true) fail(`the page could not load ${v}`);
}

async function waitFor(page, expr, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const v = await page.eval(expr);
    if (v !== undefined && v !== null && v !== false && v !== -1) return v;
    if (Date.now() > until) return undefined;
    await sleep(20);
  }
}

// The canvas's pixels as a binary PPM, read in the same task as the clock,
// so the frame shown is the one the clock's latest pass drew.
async function grab(page) {
  const v = await page.eval(`(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { clock: ${clockExpr}, w: c.width, h: c.height, rgb: btoa(s) };
  })()`);
  const head = Buffer.from(`P6\n${v.w} ${v.h}\n255\n`);
  return { clock: v.clock, ppm: Buffer.concat([head, Buffer.from(v.rgb, 'base64')]) };
}

// Which of the mixer's chunks play, as Emscripten's SDL keeps them.
const soundExpr = `(() => {
  const ids = SDL.channels.filter((c) => c.audio && !c.audio.paused)
                          .map((c) => SDL.audios.indexOf(c.audio.resource));
  const state = SDL.audioContext ? SDL.audioContext.state : 'none';
  return (Date.now() - SDL.startTime) + '\\t' + state + '\\t' + ids.join(' ');
})()`;

// The page's own clock runs in virtual time below, so the console's lines
// are stamped there, in ms since the click, and so is the first drawing on
// the screen's canvas after it: virtual time only moves on over the page's
// own waits (a timer, the network), never over a machine slow to run it.
const stampConsole = `(() => {
  window.webLines = [];
  document.addEventListener('click', () => { window.webClicked = Date.now(); }, true);
  const log = console.log.bind(console);
  console.log = (...args) => {
    window.webLines.push([Date.now() - window.webClicked, args.join(' ')]);
    log(...args);
  };
  for (const name of ['drawImage', 'putImageData', 'fillRect']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function(...args) {
      if (this.canvas.id === 'screen' && window.webClicked && window.webFirst === undefined)
        window.webFirst = Date.now() - window.webClicked;
      return draw.apply(this, args);
    };
  }
})();`;

// Runs the page's clock ahead to demo clock `at` as fast as the page can
// draw: Chromium's virtual time jumps over the sleeps, then stops there.
async function advanceTo(page, at) {
  const now = await page.eval(clockExpr);
  if (at <= now) return;
  const expired = page.next('Emulation.virtualTimeBudgetExpired');
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: at - now });
  await expired;
}

// The whole timeline in virtual time: the shots at their moments, and the
// mixer sampled every 200 ms until the page ends.
async function fullRun(b) {
  const page = await openPage(b, stampConsole + hooks.recordWork);
  await waitReady(page);
  // Held from the click on: the program's own start-up then takes no demo
  // time however slowly the machine gets through it.
  await page.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
  await click(page);
  if ((await waitFor(page, clockExpr, 15000)) === undefined) fail('the demo did not start');
  const taken = [];
  const sound = [];
  let status;
  for (let t = 200, next = 0; t <= 70000 && status === undefined; t += 200) {
    for (; next < shots.length && shots[next][1] <= t; ++next) {
      await advanceTo(page, shots[next][1]);
      const g = await grab(page);
      fs.writeFileSync(path.join(out, `${shots[next][0]}.ppm`), g.ppm);
      taken.push(`${g.clock}\t${shots[next][0]}\n`);
    }
    await advanceTo(page, t);
    sound.push((await page.eval(soundExpr)) + '\n');
    status = await page.eval(endedExpr);
  }
  const end = await page.eval('Date.now() - window.webClicked');
  fs.writeFileSync(path.join(out, 'shots.txt'), taken.join(''));
  fs.writeFileSync(path.join(out, 'sound.txt'), sound.join(''));
  fs.writeFileSync(path.join(out, 'end.txt'), `${end}\t${status === undefined ? 'running' : status}\n`);
  writeRows('console.txt', await page.eval('window.webLines'));
  writeRows('errors.txt', page.errors);
  writeRows('work.txt', await page.eval('window.webWork'));
  writeRows('first-frame.txt', [[await page.eval('window.webFirst ?? -1'), 'virtual']]);
}

// The canvas's place in a 1280 x 720 window, and the overlay's text, before
// and after the click.
const layoutExpr = `(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  const o = document.getElementById('overlay');
  return [r.left, r.top, r.width, r.height,
          getComputedStyle(document.getElementById('screen')).imageRendering,
          getComputedStyle(o).display === 'none' ? '-' : o.textContent].join(' ');
})()`;

// The files at about 1.5 Mbit/s for two seconds, then at full speed, so
// that the overlay shows the bytes growing without a long wait; then the
// click. loading.txt: ms since the page opened, tab, the overlay's text;
// its last line the click and the first drawing, as "click" and "drawn".
async function loadingRun(b) {
  const throttle = async (page) => {
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.send('Network.emulateNetworkConditions',
                    { offline: false, latency: 20, downloadThroughput: 1.5e6 / 8,
                      uploadThroughput: 1.5e6 / 8 });
  };
  const page = await openPage(b, hooks.stampLoading, throttle);
  await sleep(2000);
  await page.send('Network.emulateNetworkConditions',
                  { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await waitReady(page);
  await click(page);
  await waitFor(page, 'window.webDrawn', 5000);
  const seen = await page.eval('window.webLoading');
  const at = await page.eval('[window.webClick, window.webDrawn]');
  seen.push([at[0], 'click'], [at[1] === undefined ? -1 : at[1], 'drawn']);
  writeRows('loading.txt', seen);
  await page.send('Page.close');
}

// demo.data answered with 404: the page must say so. failed.txt: the
// overlay's text once it has failed, or after 15 s.
async function failedRun(b) {
  const refuse = async (page) => {
    await page.send('Fetch.enable', { patterns: [{ urlPattern: '*demo.data*' }] });
    b.listeners.push((m) => {
      if (m.method !== 'Fetch.requestPaused' || m.sessionId !== page.sessionId) return false;
      page.send('Fetch.fulfillRequest',
                { requestId: m.params.requestId, responseCode: 404, body: '' }).catch(() => {});
      return false;
    });
  };
  const page = await openPage(b, undefined, refuse);
  await waitFor(page, 'document.body.dataset.loadError', 15000);
  writeRows('failed.txt', [[0, await page.eval("document.getElementById('overlay').textContent")]]);
  await page.send('Page.close');
}

// In real time, in a 1280 x 720 window: the layout before and after the
// click, the sound recorded until demo clock 44000, past the first scene's
// end, then Escape, which must end the page at once.
async function realTimeRun(b) {
  const page = await openPage(b, hooks.holdAudio(1000) + hooks.tapAudio(false));
  await waitReady(page);
  await page.send('Emulation.setDeviceMetricsOverride',
                  { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  const before = await page.eval(layoutExpr);
  await click(page);
  fs.writeFileSync(path.join(out, 'layout.txt'), `0\t${before}\n1\t${await page.eval(layoutExpr)}\n`);
  if ((await waitFor(page, clockExpr, 15000)) === undefined) fail('the demo did not start');
  await waitFor(page, `(${clockExpr}) >= 44000`, 60000);
  const key = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 };
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
  const pressed = Date.now();
  await sleep(30);
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  const status = await waitFor(page, endedExpr, 5000);
  fs.writeFileSync(path.join(out, 'escape.txt'),
                   `${Date.now() - pressed}\t${status === undefined ? 'running' : status}\n`);
  await hooks.saveCapture((expr) => page.eval(expr), out);
}

async function inBrowser(low, runs) {
  const b = new Browser(low);
  try {
    for (const run of runs) await run(b);
  } catch (e) {
    fail(e.message);
  } finally {
    await b.close();
  }
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  await inBrowser(true, [loadingRun, failedRun, fullRun]);
  await inBrowser(false, [realTimeRun]);
}

main();
