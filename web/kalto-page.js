// The page's half of the browser build: what the program's web backend (platform/PlatformWeb.cpp)
// asks of the browser. It gathers input into a queue the program takes from, wakes the program's
// loop at animation frames and input, sizes the canvas to the page, keeps the stored files in
// IndexedDB, plays sounds and shows the page's notices. Loaded before kalto.js, it is its Module.
'use strict';

var Module = (function () {
  const canvas = document.getElementById('canvas');
  const STORED = '/home/web_user/.local/share/kalto';
  const LOG = '/home/web_user/.local/state/kalto';
  const DATA = '/kalto/Data';
  const events = [];
  let wake = null;
  let waitFrameOnly = false;
  let frameDue = false;
  let framePending = false;
  let leaving = false;
  let audio = null;
  const sounds = new Map(); // path -> AudioBuffer, or a promise of one
  let playing = null;
  let playToken = 0;
  let clock = performance.now();
  let clockReal = clock;

  function status(text) {
    const el = document.getElementById('status');
    if (el) el.textContent = text;
  }

  // ---- the loop's sleep ----
  let stillTimer = null;
  function resume(value) {
    web.still = false;
    if (stillTimer !== null) {
      clearTimeout(stillTimer);
      stillTimer = null;
    }
    const w = wake;
    wake = null;
    if (!w) return;
    // How long the program held the page without a break, for the figure the tests print.
    const start = performance.now();
    w(value);
    const held = performance.now() - start;
    if (held > web.longestMs) web.longestMs = held;
  }
  function askFrame() {
    if (framePending || document.hidden) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      if (wake) resume(1);
      else frameDue = true;
    });
  }
  // Frames given to the program, and when the first was (for the start figure).
  function frame() {
    if (web.frames++ === 0) web.firstFrameMs = performance.now();
  }
  function push(e) {
    events.push(e);
    if (wake && !waitFrameOnly) resume(0);
  }
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && wake) askFrame();
  });

  // ---- the canvas ----
  // The picture is opaque whatever its alpha says (the desktop's window shows no alpha either),
  // and it stays readable after its frame, for the tests.
  const getContext = canvas.getContext.bind(canvas);
  canvas.getContext = function (type, attributes) {
    return getContext(type, Object.assign({}, attributes, { alpha: false, preserveDrawingBuffer: true }));
  };
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      push([6, 0, 0, 0, 0, 0]);
    }
  }
  window.addEventListener('resize', fitCanvas);
  // Drawable pixels of a point of the page.
  function toDrawable(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((clientX - r.left) * canvas.width / Math.max(1, r.width));
    const y = Math.floor((clientY - r.top) * canvas.height / Math.max(1, r.height));
    return [x, y];
  }

  // ---- pointer: the mouse, and one finger as the stylus ----
  let mouseDown = false;
  canvas.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    startAudio();
    mouseDown = true;
    push([1, ...toDrawable(e.clientX, e.clientY), 0, 0, 0]);
    e.preventDefault();
  });
  window.addEventListener('mousemove', (e) => {
    const p = toDrawable(e.clientX, e.clientY);
    push([2, p[0], p[1], 0, 0, 0]);
  });
  window.addEventListener('mouseup', (e) => {
    if (e.button !== 0 || !mouseDown) return;
    mouseDown = false;
    push([3, ...toDrawable(e.clientX, e.clientY), 0, 0, 0]);
  });
  let finger = null;
  function touchOf(list) {
    for (const t of list) if (t.identifier === finger) return t;
    return null;
  }
  canvas.addEventListener('touchstart', (e) => {
    e.preventDefault(); // no mouse events made up after it, no scrolling
    startAudio();
    if (finger !== null) return;
    const t = e.changedTouches[0];
    finger = t.identifier;
    push([2, ...toDrawable(t.clientX, t.clientY), 0, 0, 0]);
    push([1, ...toDrawable(t.clientX, t.clientY), 0, 0, 0]);
  }, { passive: false });
  canvas.addEventListener('touchmove', (e) => {
    e.preventDefault();
    const t = touchOf(e.changedTouches);
    if (t) push([2, ...toDrawable(t.clientX, t.clientY), 0, 0, 0]);
  }, { passive: false });
  function touchEnd(e) {
    e.preventDefault();
    const t = touchOf(e.changedTouches);
    if (!t) return;
    finger = null;
    push([3, ...toDrawable(t.clientX, t.clientY), 0, 0, 0]);
  }
  canvas.addEventListener('touchend', touchEnd, { passive: false });
  canvas.addEventListener('touchcancel', touchEnd, { passive: false });

  // ---- keys: the handheld's virtual keys, and the characters typed ----
  const NAMED = {
    Enter: 0x0D, Escape: 0x1B, ' ': 0x20, Tab: 0x09, Backspace: 0x08, ArrowLeft: 0x25, ArrowUp: 0x26,
    ArrowRight: 0x27, ArrowDown: 0x28, Shift: 0x10, Control: 0x11, F11: 0x7A,
  };
  function virtualKey(e) {
    const code = e.code || '';
    let m = /^Digit([0-9])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Numpad([0-9])$/.exec(code);
    if (m) return 0x60 + Number(m[1]);
    if (code === 'NumpadEnter') return 0x0D;
    if (e.key && e.key.length === 1 && /[a-z]/i.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
    return NAMED[e.key] || 0;
  }
  // Control with these is the game's (take back, redo, keep the game); with any other key it is
  // the browser's.
  const GAME_CONTROL_KEYS = new Set(['KeyZ', 'KeyY', 'KeyS']);
  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey && e.key !== 'Control' && !GAME_CONTROL_KEYS.has(e.code)) return;
    if (e.altKey || e.metaKey) return;
    startAudio();
    const vk = virtualKey(e);
    const ch = !e.ctrlKey && e.key && [...e.key].length === 1 ? e.key.codePointAt(0) : 0;
    if (!vk && !ch) return;
    e.preventDefault(); // no scrolling, and F11 is the game's
    push([4, 0, 0, vk, ch, e.repeat ? 1 : 0]);
  });
  window.addEventListener('keyup', (e) => {
    const vk = virtualKey(e);
    if (vk) push([5, 0, 0, vk, 0, 0]);
  });
  // A page that loses the keyboard with a modifier held gets no key-up for it: let it go, so
  // Control is not held for ever after Ctrl+Tab or a click elsewhere.
  window.addEventListener('blur', () => {
    push([5, 0, 0, NAMED.Shift, 0, 0]);
    push([5, 0, 0, NAMED.Control, 0, 0]);
  });

  // ---- full screen ----
  function toggleFullScreen() {
    const root = document.getElementById('game');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (root.requestFullscreen) root.requestFullscreen().catch((err) => console.warn('Kalto: no full screen:', err.message));
  }
  const fullButton = document.getElementById('fullscreen');
  if (fullButton) fullButton.addEventListener('click', () => { startAudio(); toggleFullScreen(); });

  // ---- sound: one at a time, as the handheld's player ----
  // The program's mixer (its mixing audio driver), fed from the first gesture on.
  let mixer = null;
  let mixerNode = null;
  function startMixer() {
    if (!audio || !mixer || mixerNode) return;
    try {
      mixerNode = audio.createScriptProcessor(2048, 0, 2);
      mixerNode.onaudioprocess = (e) => {
        const left = e.outputBuffer.getChannelData(0);
        mixer.fill(left, e.outputBuffer.getChannelData(1));
        if (left.some((v) => v !== 0)) web.soundBlocks++;
      };
      mixerNode.connect(audio.destination);
    } catch (err) {
      mixerNode = null;
    }
  }
  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = mixer ? new Context({ sampleRate: mixer.rate }) : new Context();
    } catch (err) {
      audio = null;
    }
    startMixer();
  }
  function decoded(path) {
    let entry = sounds.get(path);
    if (!entry) {
      let bytes;
      try {
        bytes = Module.FS.readFile(path);
      } catch (err) {
        return Promise.resolve(null);
      }
      entry = audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
        .catch(() => null);
      sounds.set(path, entry);
    }
    return entry;
  }
  function stop() {
    ++playToken;
    if (playing) {
      try { playing.stop(); } catch (err) { /* ended already */ }
      playing = null;
    }
  }
  function play(path, loop) {
    stop();
    if (!audio || audio.state !== 'running') return 1;
    const token = playToken;
    decoded(path).then((buffer) => {
      if (!buffer || token !== playToken) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      source.connect(audio.destination);
      source.start();
      playing = source;
    });
    return 1;
  }

  // Compressed sounds (the music as Opus, a file beside the page) decoded for the program's
  // mixer, at the rate they were made at. The music is fetched and decoded from the page's start
  // on, beside the program's own loading, which then seldom waits for it.
  const MUSIC = 'AfricanFields.light.opus';
  const MIX_RATE = 44100;
  const decodes = new Map(); // name@rate -> promise of an AudioBuffer or null
  let decodedBuffer = null;
  function opusRate(bytes) {
    // The rate the music was made at, in its OpusHead (Opus itself is always 48 kHz).
    for (let i = 0; i + 16 <= Math.min(bytes.length, 512); i++) {
      if (String.fromCharCode(...bytes.subarray(i, i + 8)) === 'OpusHead')
        return bytes[i + 12] | bytes[i + 13] << 8 | bytes[i + 14] << 16 | bytes[i + 15] << 24;
    }
    return 0;
  }
  function startDecode(name, maxRate) {
    const key = name + '@' + maxRate;
    let entry = decodes.get(key);
    if (entry) return entry;
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    entry = fetch(name)
      .then((response) => {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      })
      .then((buffer) => {
        if (!Offline) return null; // no audio in this browser: the game goes on silent
        const rate = Math.min(maxRate, Math.max(8000, opusRate(new Uint8Array(buffer)) || 48000));
        return new Offline(2, 1, rate).decodeAudioData(buffer);
      })
      .catch((err) => {
        console.warn('Kalto: ' + name + ' could not be decoded (' + (err && err.message || err) + '): no music.');
        return null;
      });
    decodes.set(key, entry);
    return entry;
  }
  if (location.protocol !== 'file:') startDecode(MUSIC, MIX_RATE);

  // ---- the expert's search, in a worker of its own (kalto-search.js) ----
  // The page has no threads: the hint's and the expert's searches run there while the page goes
  // on. A search cannot be stopped inside, so a request that is given up takes its worker with
  // it, and a fresh one is made ready for the next.
  let searcher = null;
  let searching = null; // the request the worker is on
  let searcherFailed = false;
  function answered(request, moves, failed) {
    if (searching === request) searching = null;
    web.searches++;
    Module._kalto_web_search_answered(request.hint, request.id, moves, failed ? 1 : 0);
  }
  function startSearcher() {
    if (searcherFailed || typeof Worker === 'undefined') return null;
    let worker;
    try {
      worker = new Worker('kalto-search.js');
    } catch (err) {
      searcherFailed = true;
      return null;
    }
    worker.onmessage = (e) => {
      const request = searching;
      if (worker !== searcher || !request || e.data.id !== request.id) return;
      web.searchMs = e.data.ms;
      answered(request, e.data.moves, false);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      console.warn('Kalto: the expert\'s worker failed (' + (e.message || 'it did not load') +
        '): the computer thinks at once, and plays weaker.');
      searcherFailed = true;
      worker.terminate();
      if (worker !== searcher) return;
      searcher = null;
      if (searching) answered(searching, 0, true);
    };
    return worker;
  }
  function cancelSearch(hint) {
    if (!searching || searching.hint !== hint) return;
    searching = null;
    searcher.terminate();
    searcher = startSearcher();
  }
  function search(request) {
    if (searching) cancelSearch(searching.hint);
    if (!searcher) searcher = startSearcher();
    if (!searcher) return false;
    searching = request;
    searcher.postMessage(request, [request.positions.buffer]);
    return true;
  }

  // Leaving the page closes the game as the window's close button: it saves what it would.
  // beforeunload comes first, while IndexedDB still takes writes; pagehide where it does not come.
  // The program ends within the event (its loop wakes at once) and saves; its files then go to
  // IndexedDB in one go, as the page may not live to wait for each (stored-files.js).
  function leave() {
    if (leaving) return;
    leaving = true;
    web.leaving = true;
    push([7, 0, 0, 0, 0, 0]);
    keepAtOnce();
  }
  // Every stored file put in one transaction whose requests are all made now, within the event:
  // a copy that first reads what IndexedDB holds (FS.syncfs) may not get to its writes.
  function keepAtOnce() {
    const FS = Module.FS;
    const IDBFS = FS && FS.filesystems.IDBFS;
    const db = IDBFS && IDBFS.dbs[STORED];
    if (!db) return;
    try {
      const tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      for (const name of FS.readdir(STORED)) {
        if (name === '.' || name === '..') continue;
        const path = STORED + '/' + name;
        if (!FS.isFile(FS.stat(path).mode)) continue;
        IDBFS.loadLocalEntry(path, (err, entry) => { if (!err) store.put(entry, path); });
      }
      tx.onerror = () => console.warn('Kalto: the stored files could not be kept in the browser (' + tx.error + ').');
    } catch (err) {
      console.warn('Kalto: the stored files could not be kept in the browser (' + err.message + ').');
    }
  }
  window.addEventListener('beforeunload', leave);
  window.addEventListener('pagehide', leave);

  const web = {
    // A frame is asked for once the picture changes: at once, after stillMs, or (-1) never.
    wait(wakeUp, frameOnly, stillMs) {
      waitFrameOnly = frameOnly;
      web.still = stillMs === -1;
      if (events.length && !frameOnly) {
        wakeUp(0);
        return;
      }
      if (stillMs !== 0) {
        wake = wakeUp;
        if (stillMs > 0) {
          stillTimer = setTimeout(() => {
            stillTimer = null;
            if (!wake) return;
            const w = wake;
            wake = null;
            web.wait(w, frameOnly, 0);
          }, stillMs / web.pace);
        }
        return;
      }
      if (frameDue) {
        frameDue = false;
        frame();
        wakeUp(1);
        return;
      }
      wake = (value) => {
        if (value) frame();
        wakeUp(value);
      };
      askFrame();
    },
    // The program's clock in milliseconds: the page's, run pace times as fast (a test's hook, as
    // the headless build's virtual step; 1 for a player).
    now() {
      const real = performance.now();
      clock += (real - clockReal) * web.pace;
      clockReal = real;
      return clock;
    },
    pace: 1,
    nextEvent() {
      return events.shift() || null;
    },
    drawableSize() {
      return [canvas.width, canvas.height];
    },
    toggleFullScreen,
    openMixer(rate, fill) {
      mixer = { rate, fill };
      startMixer();
    },
    play,
    stop,
    search,
    cancelSearch,
    searches: 0, // the expert's answers from its worker (or at once where it failed)
    searchMs: 0, // how long the last took in the worker
    // The decoded sound's rate, 0 when it could not be decoded; its frames then wait for takeDecoded.
    decode(name, maxRate) {
      return startDecode(name, maxRate).then((buffer) => {
        decodes.delete(name + '@' + maxRate);
        decodedBuffer = buffer;
        return buffer ? buffer.sampleRate : 0;
      });
    },
    decodedFrames() {
      return decodedBuffer ? decodedBuffer.length : 0;
    },
    takeDecoded() {
      const buffer = decodedBuffer;
      decodedBuffer = null;
      return buffer;
    },
    open(address) {
      // Only addresses of the web; the page never runs what the program names.
      if (!/^https?:\/\//i.test(address)) return 0;
      const w = window.open(address, '_blank', 'noopener');
      if (!w) console.info('Kalto: the new tab for ' + address + ' was not allowed by the browser.');
      return 1;
    },
    notice(caption, text, isError) {
      status(caption + ': ' + text);
      (isError ? console.error : console.info)('Kalto: ' + caption + ': ' + text);
    },
    ended() {
      document.body.classList.add('ended');
      status('');
    },
    leaving: false,
    longestMs: 0, // the longest the program ran without giving the page back
    soundBlocks: 0, // blocks of the mixer's output that were not silent
    frames: 0,
    firstFrameMs: null,
    still: false, // the picture stands until input
  };

  return {
    canvas,
    kaltoWeb: web,
    noInitialRun: false,
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdirTree(STORED);
      FS.mkdirTree(LOG);
      FS.mount(FS.filesystems.IDBFS, {}, STORED);
      Module.addRunDependency('kalto-stored');
      FS.syncfs(true, (err) => {
        if (err) console.warn('Kalto: the stored files could not be read from the browser (' + (err.message || err) + ').');
        Module.removeRunDependency('kalto-stored');
      });
      fitCanvas();
    }],
    print(text) { console.log(text); },
    printErr(text) {
      // The log's lines go to the error stream too; they are no errors of the page.
      console.log(text);
    },
    setStatus(text) { status(text); },
    onAbort(what) { status('The game stopped: ' + what); },
  };
})();

// Installable and playable offline: the service worker keeps the game's files.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((err) => console.warn('Kalto: no offline copy:', err.message));
  });
}
