// The page's side of the browser driver: the canvas, the keys, the stored
// folder of the program's files, and the signals a test (or a user) reads:
// window.dplane.ready once the first screen waits for a key, .idle while the
// program waits with no key left to take.
(function () {
  const FILES = '/dplane';
  const page = {
    driver: 0,
    wake: null,
    steady: false,
    dirty: false,
    syncing: false,
    syncAgain: false,
    keyAt: 0,
  };
  const state = { ready: false, idle: false, ended: false, frames: 0, readyMs: 0, keyToFrameMs: [] };
  // Files changed that the browser's storage does not hold yet.
  Object.defineProperty(state, 'unsaved', { get: () => page.dirty || page.syncing || page.syncAgain });
  window.dplane = state;
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  function status(text) {
    const s = $('status');
    if (s) s.textContent = text;
  }

  // The screen as large as the window allows in whole device pixels per
  // pixel of the mode, in the 4:3 box of the 640x480 screen; modes of fewer
  // lines take whole multiples of their lines too.
  function layout() {
    const c = Module.canvas;
    const stage = $('stage');
    if (!c || !stage) return;
    const dpr = window.devicePixelRatio || 1;
    const aw = stage.clientWidth * dpr, ah = stage.clientHeight * dpr;
    let k = Math.floor(Math.min(aw / 640, ah / 480));
    if (k < 1) k = Math.min(aw / 640, ah / 480);
    const ky = k * Math.max(1, Math.floor(480 / c.height));
    c.style.width = (c.width * k) / dpr + 'px';
    c.style.height = (c.height * ky) / dpr + 'px';
  }

  page.putFrame = function (rgba, w, h) {
    const c = Module.canvas;
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
      layout();
    }
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    state.frames++;
    if (page.keyAt) {
      state.keyToFrameMs.push(performance.now() - page.keyAt);
      if (state.keyToFrameMs.length > 1000) state.keyToFrameMs.shift();
      page.keyAt = 0;
    }
  };

  page.idle = function () {
    state.idle = true;
    if (!state.ready) {
      state.ready = true;
      state.readyMs = performance.now();
      document.documentElement.dataset.dplane = 'ready';
      status('');
    }
    if (page.dirty) sync();
  };

  page.ended = function () {
    state.ended = true;
    state.idle = false;
    document.documentElement.dataset.dplane = 'ended';
    status('Программа завершена. Обновите страницу, чтобы начать снова.');
    sync();
  };

  page.attach = function (driver) {
    page.driver = driver;
  };

  page.sleep = function (ms) {
    return new Promise((resolve) => {
      let timer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        page.wake = null;
        resolve();
      };
      page.wake = done;
      if (ms >= 0) timer = setTimeout(done, ms);
    });
  };

  // --- the stored folder ---------------------------------------------------

  function sync() {
    if (page.syncing) {
      page.syncAgain = true;
      return;
    }
    page.dirty = false;
    page.syncing = true;
    FS.syncfs(false, (err) => {
      page.syncing = false;
      if (err) status('Файлы не сохранены в браузере: ' + err);
      listFiles();
      if (page.syncAgain) {
        page.syncAgain = false;
        sync();
      }
    });
  }

  function stored(path) {
    return typeof path === 'string' && path.startsWith(FILES + '/');
  }

  // Every change to the folder marks it for the next save to the browser's
  // storage, made as soon as the program waits for a key.
  function watchFiles() {
    const touches = (a) => {
      if (typeof a === 'number') a = FS.getStream(a);
      return stored(typeof a === 'string' ? a : a && a.path);
    };
    for (const name of ['write', 'close', 'truncate', 'ftruncate', 'rename', 'unlink', 'mkdir',
                        'rmdir']) {
      const orig = FS[name];
      FS[name] = function () {
        if (Array.prototype.some.call(arguments, touches)) page.dirty = true;
        return orig.apply(this, arguments);
      };
    }
  }

  function listFiles() {
    const sel = $('files');
    if (!sel) return;
    let names = [];
    try {
      names = FS.readdir(FILES).filter((n) => n !== '.' && n !== '..' &&
                                              FS.isFile(FS.stat(FILES + '/' + n).mode));
    } catch (e) {}
    names.sort();
    const keep = sel.value;
    sel.textContent = '';
    for (const n of names) {
      const o = document.createElement('option');
      o.value = o.textContent = n;
      sel.appendChild(o);
    }
    if (names.includes(keep)) sel.value = keep;
    $('download').disabled = names.length === 0;
  }

  function upload(files) {
    const jobs = Array.from(files).map((f) => f.arrayBuffer().then((buf) => {
      const name = f.name;
      if (!name || name.includes('/') || name === '.' || name === '..') return;
      FS.writeFile(FILES + '/' + name, new Uint8Array(buf));
    }));
    Promise.all(jobs).then(() => {
      status('Файлы загружены в папку программы');
      sync();
    }, (e) => status('Файл не загружен: ' + e));
  }

  function download() {
    const name = $('files').value;
    if (!name) return;
    const data = FS.readFile(FILES + '/' + name);
    const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  // --- keys ------------------------------------------------------------------

  function onKey(e) {
    const t = e.target;
    // The page's own controls keep their keys while they have the focus.
    if (t && t !== document.body && /^(INPUT|SELECT|BUTTON|TEXTAREA)$/.test(t.tagName)) return;
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (document.fullscreenElement) document.exitFullscreen();
      else $('stage').requestFullscreen();
      return;
    }
    if (!page.driver || e.isComposing) return;
    const took = Module.ccall('dplane_web_key', 'number',
      ['number', 'string', 'string', 'number', 'number', 'number', 'number'],
      [page.driver, e.code, e.key, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0,
       e.getModifierState && e.getModifierState('CapsLock') ? 1 : 0]);
    if (!took) return;
    e.preventDefault();
    state.idle = false;
    page.keyAt = performance.now();
    if (page.wake) page.wake();
  }

  // --- the mouse -------------------------------------------------------------

  // Pointer events on the canvas go to the driver beside the keys, at the
  // canvas pixel under the pointer: the left button clicks, the right one
  // drags (told when let go), the wheel turns. The numbers are the driver's.
  const PRESS = 0, WHEEL_UP = 1, WHEEL_DOWN = 2, DRAG = 3;
  let dragFrom = null;

  function canvasPixel(e) {
    const c = Module.canvas;
    const r = c.getBoundingClientRect();
    if (!r.width || !r.height) return null;
    const x = Math.floor(((e.clientX - r.left) * c.width) / r.width);
    const y = Math.floor(((e.clientY - r.top) * c.height) / r.height);
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return null;
    return [x, y];
  }

  function clampedPixel(e) {
    const c = Module.canvas;
    const r = c.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) * c.width) / Math.max(r.width, 1));
    const y = Math.floor(((e.clientY - r.top) * c.height) / Math.max(r.height, 1));
    return [Math.min(Math.max(x, 0), c.width - 1), Math.min(Math.max(y, 0), c.height - 1)];
  }

  function toDriver(e, what, at, from) {
    if (!page.driver) return;
    const took = Module.ccall('dplane_web_mouse', 'number',
      ['number', 'number', 'number', 'number', 'number', 'number', 'number'],
      [page.driver, what, at[0], at[1], from[0], from[1], e.timeStamp]);
    if (!took) return;
    e.preventDefault();
    state.idle = false;
    page.keyAt = performance.now();
    if (page.wake) page.wake();
  }

  function onPointerDown(e) {
    const at = canvasPixel(e);
    if (!at) return;
    if (e.button === 0) toDriver(e, PRESS, at, at);
    if (e.button === 2) {
      dragFrom = at;
      e.target.setPointerCapture(e.pointerId);
      e.preventDefault();
    }
  }

  function onPointerUp(e) {
    if (e.button !== 2 || !dragFrom) return;
    const from = dragFrom;
    dragFrom = null;
    toDriver(e, DRAG, clampedPixel(e), from);
  }

  function onWheel(e) {
    const at = canvasPixel(e);
    if (!at || e.deltaY === 0) return;
    toDriver(e, e.deltaY < 0 ? WHEEL_UP : WHEEL_DOWN, at, at);
  }

  Module.dplanePage = page;
  Module.canvas = document.getElementById('screen');
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    console.error(text);
    if (/^dplane:/.test(text)) status(text);
  };
  Module.preRun = (Module.preRun || []).concat([function () {
    FS.mkdir(FILES);
    FS.mount(IDBFS, {}, FILES);
    watchFiles();
    addRunDependency('dplane-files');
    FS.syncfs(true, (err) => {
      if (err) status('Папка программы в браузере недоступна: ' + err);
      listFiles();
      removeRunDependency('dplane-files');
    });
  }]);
  Module.onAbort = (what) => status('Сбой программы: ' + what);

  window.addEventListener('keydown', onKey);
  Module.canvas.addEventListener('pointerdown', onPointerDown);
  Module.canvas.addEventListener('pointerup', onPointerUp);
  Module.canvas.addEventListener('wheel', onWheel, { passive: false });
  // The right button drags the plot, so it opens no menu over the screen.
  Module.canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('resize', layout);
  window.addEventListener('pagehide', () => { if (page.dirty) sync(); });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && page.dirty) sync();
  });
  // The script loads asynchronously: the page may be parsed already.
  function setUp() {
    page.steady = params.has('steady');
    const steady = $('steady');
    steady.checked = page.steady;
    steady.addEventListener('change', () => {
      page.steady = steady.checked;
      steady.blur();
      if (page.driver) Module.ccall('dplane_web_redraw', null, ['number'], [page.driver]);
    });
    $('upload').addEventListener('click', () => $('upload-input').click());
    $('upload-input').addEventListener('change', (e) => {
      upload(e.target.files);
      e.target.value = '';
      $('upload').blur();
    });
    $('download').addEventListener('click', () => {
      download();
      $('download').blur();
    });
    layout();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})();
