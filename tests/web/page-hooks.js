// What both drivers put into the page before its own scripts run, and the
// reading back of the sound it recorded. Each script keeps its names to
// itself, so that none meets one of the page's.
'use strict';
const fs = require('fs');
const path = require('path');

// The page's loading, its overlay's texts and the click's first frame,
// stamped in the page itself (ms since it opened), so that a slow machine
// does not bend what they say.
const stampLoading = `(() => {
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
  }
})();`;

// Every fetch, request, compile, instantiation and decode the page starts,
// and its end, in the order they came, with the click among them:
// window.webWork holds [ms, "start ID KIND WHAT" | "end ID" | "click"].
// A fetch ends when the last of its body has been read.
const recordWork = `(() => {
  const work = window.webWork = [];
  let next = 0;
  const note = (text) => work.push([performance.now(), text]);
  const begin = (kind, what) => {
    const id = ++next;
    note('start ' + id + ' ' + kind + ' ' + what);
    return () => note('end ' + id);
  };
  const settle = (p, end) => {
    p.then(end, end);
    return p;
  };
  document.addEventListener('click', () => note('click'), true);
  const name = (x) => String(x && x.url ? x.url : x).replace(/^.*\\//, '');
  const fetch = window.fetch;
  window.fetch = function(what, ...rest) {
    const end = begin('fetch', name(what));
    return fetch.call(this, what, ...rest).then((r) => {
      if (!r.ok || !r.body) {
        end();
        return r;
      }
      const body = r.body.pipeThrough(new TransformStream({ flush: end }));
      return new Response(body, { status: r.status, statusText: r.statusText, headers: r.headers });
    }, (e) => {
      end();
      throw e;
    });
  };
  const send = XMLHttpRequest.prototype.send;
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function(method, url, ...rest) {
    this.webUrl = url;
    return open.call(this, method, url, ...rest);
  };
  XMLHttpRequest.prototype.send = function(...args) {
    this.addEventListener('loadend', begin('fetch', name(this.webUrl)));
    return send.apply(this, args);
  };
  for (const [fn, kind] of [['compile', 'compile'], ['compileStreaming', 'compile'],
                            ['instantiate', 'instantiate'], ['instantiateStreaming', 'instantiate']]) {
    const f = WebAssembly[fn];
    if (f) WebAssembly[fn] = function(...args) { return settle(f.apply(this, args), begin(kind, fn)); };
  }
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function(buffer, ...rest) {
    const end = begin('decode', buffer.byteLength + ' bytes');
    return settle(decode.call(this, buffer, ...rest), end);
  };
})();`;

// The sound on its way to the speakers: whatever is connected to a
// context's destination goes, delayed 1 s, to a recorder too, which runs on
// the audio thread and stamps its blocks with the context's frame. The
// delay lets the recorder, which loads asynchronously, have the sound from
// the first sample on. The buffer sources' starts and stops are logged with
// the demo clock at the call and the context's frame where it takes effect:
// at once in Chromium; Firefox hands the call to its audio thread only once
// the page's task has ended (`deferred`), so there the frame is read in the
// next task.
const tapAudio = (deferred) => `(() => {
  window.webSound = { chunks: [], calls: [], ticks: [], rate: 0 };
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
    // Always two channels in: Chromium 150 starts the delay's line afresh
    // when its input's channels change, as they do once the music stops, and
    // the second the line held was lost (the music's end came a second early).
    tap.channelCount = 2;
    tap.channelCountMode = 'explicit';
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
  // The demo clock beside the context's state and frame every 50 ms, and at
  // the program's first drawing on the screen: where the context runs, its
  // frame there tells when a recorded sound came out on the demo clock.
  const ctx = () => (typeof SDL === 'object' && SDL.audioContext) || null;
  const tick = (what) => {
    const c = ctx();
    if (c && clock() >= 0)
      webSound.ticks.push([clock(), what + ' ' + c.state + ' ' +
                                    Math.round(c.currentTime * c.sampleRate)]);
  };
  setInterval(() => tick('tick'), 50);
  for (const name of ['drawImage', 'putImageData', 'fillRect']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function(...args) {
      if (this.canvas.id === 'screen' && !webSound.drawn && clock() >= 0) {
        webSound.drawn = true;
        tick('drawn');
      }
      return draw.apply(this, args);
    };
  }
  for (const name of ['start', 'stop']) {
    const call = AudioBufferSourceNode.prototype[name];
    AudioBufferSourceNode.prototype[name] = function(...args) {
      const at = clock();
      const note = () => webSound.calls.push(
        [at, name + ' ' + Math.round(this.context.currentTime * this.context.sampleRate)]);
      if (${deferred}) setTimeout(note, 0);
      else note();
      return call.apply(this, args);
    };
  }
})();`;

// The sound's output opening late, as it does on a machine without a sound
// server or with a slow headset: from the page's first resume() on, its
// context is held suspended for \`ms\`, and that call's promise (every later
// one's too) resolves only once the context runs again. Held by suspend(),
// it does not start by itself when the page starts a sound.
const holdAudio = (ms) => `(() => {
  const suspend = AudioContext.prototype.suspend;
  const resume = AudioContext.prototype.resume;
  let held;
  AudioContext.prototype.resume = function() {
    if (!held) {
      held = suspend.call(this).then(() => new Promise((ok) => setTimeout(ok, ${ms})))
                               .then(() => resume.call(this));
    }
    return held;
  };
})();`;

// Rows of [number, text] as lines of "number<TAB>text" in dir/name.
function writeRows(dir, name, rows) {
  fs.writeFileSync(path.join(dir, name), rows.map((r) => `${r[0]}\t${r[1]}\n`).join(''));
}

// One recorded block as 16-bit stereo in base64, with its first frame.
const blockExpr = (k) => `(() => {
  const c = webSound.chunks[${k}];
  const out = new Int16Array(2 * 128 * c.l.length);
  const s16 = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32768)));
  for (let b = 0, o = 0; b < c.l.length; ++b)
    for (let i = 0; i < c.l[b].length; ++i, o += 2) {
      out[o] = s16(c.l[b][i]);
      out[o + 1] = s16(c.r[b][i]);
    }
  const bytes = new Uint8Array(out.buffer);
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return { first: c.first, pcm: btoa(s) };
})()`;

// The recording as 16-bit stereo, read from the page 16 blocks at a time
// through `evaluate` (an expression's value in the page), since each call
// costs a round trip to the browser. capture.raw: its
// frames, from context frame `first` on, silence where a block is missing;
// capture.txt: the rate, tab, `first`; sound-calls.txt: the sources' calls;
// sound-ticks.txt: the demo clock, tab, "tick" or "drawn", the context's
// state and frame.
async function saveCapture(evaluate, dir) {
  const rate = await evaluate('webSound.rate');
  const n = await evaluate('webSound.chunks.length');
  if (!rate || !n) return writeRows(dir, 'capture.txt', []);
  const delay = rate;  // the tap's 1 s
  const first = (await evaluate('webSound.chunks[0].first')) - delay;
  const parts = [];
  let expected = first;
  const blocks = [];
  for (let k = 0; k < n; k += 16) {
    const batch = [];
    for (let i = k; i < Math.min(n, k + 16); ++i) batch.push(blockExpr(i));
    blocks.push(...(await evaluate(`[${batch.join(',')}]`)));
  }
  for (const v of blocks) {
    const at = v.first - delay;
    if (at > expected) parts.push(Buffer.alloc(4 * (at - expected)));
    const pcm = Buffer.from(v.pcm, 'base64');
    parts.push(pcm);
    expected = at + pcm.length / 4;
  }
  fs.writeFileSync(path.join(dir, 'capture.raw'), Buffer.concat(parts));
  writeRows(dir, 'capture.txt', [[rate, String(first)]]);
  writeRows(dir, 'sound-calls.txt', await evaluate('webSound.calls'));
  writeRows(dir, 'sound-ticks.txt', await evaluate('webSound.ticks'));
}

module.exports = { stampLoading, recordWork, tapAudio, holdAudio, writeRows, saveCapture };
