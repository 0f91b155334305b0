// The browser test: the program's page in Debian's Chromium, typed the keys
// of a key script, its canvas compared at every Snap with the snap the
// headless program writes for the same keys; then the file the walk saved,
// as stored in the browser, against the headless program's, after a reload
// and through the page's download and upload buttons.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { serve } from '../serve.mjs';
import { readPng } from './png.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(resolve(process.env.DPLANE_NPM || '.') + '/');
const { chromium } = require('playwright-core');

let failures = 0, passes = 0;
function check(ok, what, detail = '') {
  if (ok) passes++;
  else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

// --- the key script: names as the headless driver reads them --------------
function tokens(text) {
  const out = [];
  for (const line of text.split('\n')) {
    let i = 0;
    while (i < line.length) {
      const c = line[i];
      if (c === '#') break;
      if (/\s/.test(c)) { i++; continue; }
      if (c === '"') {
        const end = line.indexOf('"', i + 1);
        if (end < 0) throw new Error('unclosed string in the key script');
        for (const ch of line.slice(i + 1, end)) out.push(ch);
        i = end + 1;
        continue;
      }
      let j = i;
      while (j < line.length && !/\s/.test(line[j])) j++;
      out.push(line.slice(i, j));
      i = j;
    }
  }
  return out;
}

const NAMED = {
  Esc: 'Escape', Enter: 'Enter', Backspace: 'Backspace', Space: 'Space', Tab: 'Tab',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home',
  End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', 'Alt+X': 'Alt+KeyX',
};
for (let n = 1; n <= 10; n++) NAMED['F' + n] = 'F' + n;
// The keypad's digits with Num Lock, which Playwright's keyboard cannot
// turn on: sent as a keyboard sends them, through the browser's protocol.
const KEYPAD = {};
for (let n = 0; n <= 9; n++) KEYPAD['KP' + n] = { code: 'Numpad' + n, key: String(n), windowsVirtualKeyCode: 96 + n, location: 3 };
const PUNCT = { '.': 'Period', ',': 'Comma', '-': 'Minus', '=': 'Equal', '/': 'Slash', ';': 'Semicolon',
                '+': 'Shift+Equal', '_': 'Shift+Minus', ':': 'Shift+Semicolon', '(': 'Shift+Digit9',
                ')': 'Shift+Digit0', '*': 'Shift+Digit8', ' ': 'Space' };

// The physical key a US keyboard types the token with.
function browserKey(t) {
  if (NAMED[t]) return NAMED[t];
  if (t.length === 1) {
    if (/[a-z]/.test(t)) return 'Key' + t.toUpperCase();
    if (/[A-Z]/.test(t)) return 'Shift+Key' + t;
    if (/[0-9]/.test(t)) return 'Digit' + t;
    if (PUNCT[t]) return PUNCT[t];
  }
  throw new Error(`the test cannot type the key "${t}"`);
}

// --- the headless program's snaps -----------------------------------------
const work = resolve(args.work);
rmSync(work, { recursive: true, force: true });
const headless = join(work, 'headless');
mkdirSync(headless, { recursive: true });
const run = spawnSync(resolve(args.program), ['--headless', '--keys', resolve(args.keys), '--snap', 'snaps'],
                      { cwd: headless, encoding: 'utf8' });
if (run.status !== 0) {
  console.log(run.stdout, run.stderr);
  throw new Error('the headless program failed with status ' + run.status);
}
const keys = tokens(readFileSync(args.keys, 'utf8'));
const snapCount = keys.filter((k) => k === 'Snap').length;
const snaps = [];
for (let n = 1; n <= snapCount; n++) snaps.push(readPng(readFileSync(join(headless, 'snaps', String(n).padStart(3, '0') + '.png'))));

// --- the page --------------------------------------------------------------
const server = await serve(args.site, 0);
const url = `http://127.0.0.1:${server.address().port}/dplane.html?steady`;
const browser = await chromium.launch({
  executablePath: args.browser,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--no-first-run'],
});
const pageErrors = [];
try {
  const context = await browser.newContext({ viewport: { width: 1300, height: 1000 }, acceptDownloads: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') pageErrors.push(m.text()); });

  const ready = () => page.waitForFunction(() => window.dplane && window.dplane.ready, null, { timeout: 60000 });
  const idle = () => page.waitForFunction(() => window.dplane.idle || window.dplane.ended, null, { timeout: 60000 });
  const canvas = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return { width: c.width, height: c.height, rgba: Array.from(d.data) };
  });

  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  await ready();
  const readyMs = await page.evaluate(() => window.dplane.readyMs);

  let snap = 0;
  for (const k of keys) {
    if (KEYPAD[k]) {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: KEYPAD[k].key, ...KEYPAD[k] });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...KEYPAD[k] });
      await idle();
      continue;
    }
    if (k !== 'Snap') {
      await page.keyboard.press(browserKey(k));
      await idle();
      continue;
    }
    const want = snaps[snap++];
    const got = await canvas();
    let diff = 0, first = '';
    if (got.width === want.width && got.height === want.height) {
      for (let i = 0; i < want.rgba.length; i += 4) {
        if (got.rgba[i] !== want.rgba[i] || got.rgba[i + 1] !== want.rgba[i + 1] || got.rgba[i + 2] !== want.rgba[i + 2]) {
          if (!diff) first = ` first at (${(i / 4) % want.width}, ${Math.floor(i / 4 / want.width)})`;
          diff++;
        }
      }
    }
    const same = got.width === want.width && got.height === want.height && diff === 0;
    check(same, `snap ${snap}: canvas as the headless snap`,
          same ? '' : `${got.width}x${got.height} against ${want.width}x${want.height}, ${diff} pixels differ${first}`);
    if (!same) {
      const png = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
      writeFileSync(join(work, `canvas-${String(snap).padStart(3, '0')}.png`), Buffer.from(png.split(',')[1], 'base64'));
    }
  }
  await page.waitForFunction(() => window.dplane.ended, null, { timeout: 60000 });
  await page.waitForFunction(() => !window.dplane.unsaved, null, { timeout: 60000 });
  const latencies = await page.evaluate(() => window.dplane.keyToFrameMs);

  // The saved file, read back from the browser's storage after a reload.
  const saved = readFileSync(join(headless, 'dp.txt'));
  await page.reload();
  await ready();
  const listed = await page.evaluate(() => Array.from(document.querySelectorAll('#files option'), (o) => o.value));
  check(listed.includes('dp.txt'), 'the saved file is listed after a reload', listed.join(' '));
  const stored = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/dplane/dp.txt'))));
  check(stored.equals(saved), 'the stored file is the headless program\'s, byte for byte',
        `${stored.length} bytes against ${saved.length}`);

  await page.selectOption('#files', 'dp.txt');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const got = readFileSync(await download.path());
  check(got.equals(saved) && download.suggestedFilename() === 'dp.txt', 'the download button gives the file',
        `${download.suggestedFilename()}, ${got.length} bytes`);

  // An uploaded file lands in the program's folder and stays after a reload.
  const upload = Buffer.from([0x8f, 0xe0, 0xa8, 0xa2, 0xa5, 0xe2, 0x0d, 0x0a]);  // "Привет" CR LF in 866
  await page.setInputFiles('#upload-input', { name: 'up.txt', mimeType: 'text/plain', buffer: upload });
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#files option'), (o) => o.value).includes('up.txt') &&
                                   !window.dplane.unsaved, null, { timeout: 60000 });
  await page.reload();
  await ready();
  const back = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/dplane/up.txt'))));
  check(back.equals(upload), 'an uploaded file is in the program\'s folder after a reload');

  check(pageErrors.length === 0, 'no errors on the page', pageErrors.join(' | '));
  const sorted = [...latencies].sort((a, b) => a - b);
  console.log(`page ready ${readyMs.toFixed(0)} ms after loading; key to frame: median ` +
              `${(sorted[sorted.length >> 1] || 0).toFixed(1)} ms, max ${(sorted[sorted.length - 1] || 0).toFixed(1)} ms ` +
              `over ${sorted.length} keys`);
} finally {
  await browser.close();
  server.close();
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
