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
// frame: the buffer sources').
// Usage: node drive.js URL OUT
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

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
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-'));
    const flags = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-sandbox', '--remote-debugging-pipe', '--autoplay-policy=user-gesture-required',
      `--user-data-dir=${this.profile}`, '--window-size=800,600', 'about:blank',
    ];
    // In a process group of its own, so that its helpers end with it.
    this.proc = spawn('/usr/bin/chromium', flags, {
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
function writeRows(name, rows) {
  fs.writeFileSync(path.join(out, name), rows.map((r) => `${r[0]}\t${r[1]}\n`).join(''));
}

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
// are stamped there, in ms since the click.
const stampConsole = `
  window.webLines = [];
  document.addEventListener('click', () => { window.webClicked = Date.now(); }, true);
  const log = console.log.bind(console);
  console.log = (...args) => {
    window.webLines.push([Date.now() - window.webClicked, args.join(' ')]);
    log(...args);
  };`;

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
  const page = await openPage(b, stampConsole);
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

// The page's loading, its overlay's texts and the click's first frame,
// stamped in the page itself (ms since it opened), so that a slow machine
// does not bend what they say.
const stampLoading = `
  window.webLoading = [];
  new MutationObserver(() => {
    const o = document.getElementById('overlay');
    if (o) window.webLoading.push([performance.now(), o.textContent]);
  }).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('click', () => { window.webClick = performance.now(); }, true);
  // The first of the program's drawing on the screen's canvas after it.
  for (const name of ['drawImage', 'putImageData', 'fillRect']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function(...args) {
      if (this.canvas.id === 'screen' && window.webClick && !window.webDrawn)
        window.webDrawn = performance.now();
      return draw.apply(this, args);
    };
  }`;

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
  const page = await openPage(b, stampLoading, throttle);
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

// The sound on its way to the speakers: whatever is connected to a
// context's destination goes, delayed 1 s, to a recorder too, which runs on
// the audio thread and stamps its blocks with the context's frame. The
// delay lets the recorder, which loads asynchronously, have the sound from
// the first sample on. The buffer sources' starts and stops are logged with
// the demo clock and the context's frame.
const tapAudio = `
  window.webSound = { chunks: [], calls: [], rate: 0 };
  const connect = AudioNode.prototype.connect;
  const recorder = \`registerProcessor('recorder', class extends AudioWorkletProcessor {
    constructor() { super(); this.l = []; this.r = []; }
    process(inputs) {
      // An input with nothing playing into it any more has no channels.
      const i = inputs[0].length === 2 ? inputs[0] : [new Float32Array(128), new Float32Array(128)];
      if (this.l.length === 0) this.first = currentFrame;
      this.l.push(i[0].slice()); this.r.push(i[1].slice());
      if (this.l.length === 64) {
        this.port.postMessage({ first: this.first, l: this.l, r: this.r });
        this.l = []; this.r = [];
      }
      return true;
    }
  });\`;
  let tap;
  function tapOf(ctx) {
    if (tap) return tap;
    tap = ctx.createDelay(2);
    tap.delayTime.value = 1;
    const mute = ctx.createGain();
    mute.gain.value = 0;
    connect.call(tap, mute);
    connect.call(mute, ctx.destination);
    webSound.rate = ctx.sampleRate;
    const url = URL.createObjectURL(new Blob([recorder], { type: 'application/javascript' }));
    ctx.audioWorklet.addModule(url).then(() => {
      const rec = new AudioWorkletNode(ctx, 'recorder',
        { outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit' });
      rec.port.onmessage = (e) => webSound.chunks.push(e.data);
      connect.call(tap, rec);
      connect.call(rec, mute);
    });
    return tap;
  }
  AudioNode.prototype.connect = function(to, ...rest) {
    const r = connect.call(this, to, ...rest);
    if (to instanceof AudioDestinationNode) connect.call(this, tapOf(to.context));
    return r;
  };
  const clock = () => (typeof SDL === 'object' && SDL.startTime ? Date.now() - SDL.startTime : -1);
  for (const name of ['start', 'stop']) {
    const call = AudioBufferSourceNode.prototype[name];
    AudioBufferSourceNode.prototype[name] = function(...args) {
      webSound.calls.push([clock(), name + ' ' + Math.round(this.context.currentTime * this.context.sampleRate)]);
      return call.apply(this, args);
    };
  }`;

// The recording as 16-bit stereo, read from the page a slice at a time.
// capture.raw: its frames, from context frame `first` on, silence where a
// block is missing; capture.txt: the rate, tab, `first`.
async function saveCapture(page) {
  const rate = await page.eval('webSound.rate');
  const n = await page.eval('webSound.chunks.length');
  if (!rate || !n) return writeRows('capture.txt', []);
  const delay = rate;  // the tap's 1 s
  const first = (await page.eval('webSound.chunks[0].first')) - delay;
  const parts = [];
  let expected = first;
  for (let k = 0; k < n; ++k) {
    const v = await page.eval(`(() => {
      const c = webSound.chunks[${k}];
      const l = [].concat(...c.l.map((b) => Array.from(b)));
      const r = [].concat(...c.r.map((b) => Array.from(b)));
      const out = new Int16Array(2 * l.length);
      for (let i = 0; i < l.length; ++i) {
        out[2 * i] = Math.max(-32768, Math.min(32767, Math.round(l[i] * 32768)));
        out[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(r[i] * 32768)));
      }
      let s = '';
      const bytes = new Uint8Array(out.buffer);
      for (let i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
      return { first: c.first, pcm: btoa(s) };
    })()`);
    const at = v.first - delay;
    if (at > expected) parts.push(Buffer.alloc(4 * (at - expected)));
    const pcm = Buffer.from(v.pcm, 'base64');
    parts.push(pcm);
    expected = at + pcm.length / 4;
  }
  fs.writeFileSync(path.join(out, 'capture.raw'), Buffer.concat(parts));
  writeRows('capture.txt', [[rate, String(first)]]);
  writeRows('sound-calls.txt', await page.eval('webSound.calls'));
}

// In real time, in a 1280 x 720 window: the layout before and after the
// click, the sound recorded until demo clock 44000, past the first scene's
// end, then Escape, which must end the page at once.
async function realTimeRun(b) {
  const page = await openPage(b, tapAudio);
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
  await saveCapture(page);
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const b = new Browser();
  try {
    await loadingRun(b);
    await failedRun(b);
    await fullRun(b);
    await realTimeRun(b);
  } catch (e) {
    fail(e.message);
  } finally {
    await b.close();
  }
}

main();
