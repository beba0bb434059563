// The page's figures in headless Chromium: size, load to title, key to echo, idle cost.
//   node bench/page.mjs [PAGE]      (`make bench` runs it on build/web/quillmere.html)
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch } from '../tests/browser/browser.mjs';

const GZIP_GOAL_KB = 100;
const TITLE_GOAL_MS = 300;  // best of LOADS, from the navigation's start
const ECHO_GOAL_MS = 16;    // one frame
const IDLE_GOAL = 1;        // per cent of the main thread's time
const LOADS = 5;
const ECHOES = 100;
const IDLE_SECONDS = 5;

const path = resolve(process.argv[2] || 'build/web/quillmere.html');
const url = pathToFileURL(path).href;
const bytes = readFileSync(path);

// Before the page's own script: when the title first shows, and each key's
// time next to the moment the screen next changed. It watches the whole
// document from before the screen exists, so that a title drawn before the
// document has finished loading is seen too.
function probes() {
  window.probe = { title: null, echoes: [], pendingKey: null };
  const observer = new MutationObserver(records => {
    const screen = document.getElementById('screen');
    if (!screen || !records.some(record => screen.contains(record.target))) return;
    const now = performance.now();
    if (window.probe.title === null && screen.textContent.includes('VHS Quillmere')) {
      window.probe.title = now;
    }
    if (window.probe.pendingKey !== null) {
      window.probe.echoes.push(now - window.probe.pendingKey);
      window.probe.pendingKey = null;
    }
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
  addEventListener('keydown', event => { window.probe.pendingKey = event.timeStamp; }, true);
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const verdict = ok => (ok ? 'ok' : 'BELOW GOAL');
const row = (label, text) => console.log(`  ${label.padEnd(34)} ${text}`);

const browser = await launch();
try {
  const titles = [];
  let page;
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
    await context.addInitScript(probes);
    page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.probe.title !== null);
    titles.push(await page.evaluate(() => window.probe.title));
    if (i < LOADS - 1) await context.close();
  }

  // Key to echo at the tape type prompt: a digit, then Backspace, in turn.
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.getElementById('screen').innerText.includes('T-60'));
  await page.evaluate(() => { window.probe.echoes = []; });
  for (let i = 0; i < ECHOES; ++i) {
    await page.keyboard.press(i % 2 ? 'Backspace' : '1');
    await page.waitForFunction(n => window.probe.echoes.length === n, i + 1);
  }
  const echoes = await page.evaluate(() => window.probe.echoes);

  // The main thread's busy time while the prompt waits.
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const busy = async () => (await session.send('Performance.getMetrics')).metrics
    .find(m => m.name === 'TaskDuration').value;
  const before = await busy();
  await new Promise(done => setTimeout(done, IDLE_SECONDS * 1000));
  const idle = (await busy() - before) / IDLE_SECONDS * 100;

  const gzipped = gzipSync(bytes, { level: 9 }).length;
  const title = Math.min(...titles);
  console.log(`Web page in headless Chromium (${path})`);
  row('file size', `${(bytes.length / 1024).toFixed(1)} KB, gzipped ${(gzipped / 1024).toFixed(1)} KB` +
    ` (goal <= ${GZIP_GOAL_KB} KB)  ${verdict(gzipped <= GZIP_GOAL_KB * 1024)}`);
  row('navigation start to title screen', `best ${title.toFixed(1)} ms of ${LOADS} loads` +
    ` (${titles.map(t => t.toFixed(0)).join(', ')}; goal <= ${TITLE_GOAL_MS} ms)` +
    `  ${verdict(title <= TITLE_GOAL_MS)}`);
  row(`key event to echo, ${ECHOES} keys`, `median ${median(echoes).toFixed(2)} ms,` +
    ` max ${Math.max(...echoes).toFixed(2)} ms (goal < ${ECHO_GOAL_MS} ms)` +
    `  ${verdict(Math.max(...echoes) < ECHO_GOAL_MS)}`);
  row(`main thread at a prompt, ${IDLE_SECONDS} s`, `${idle.toFixed(2)} % busy` +
    ` (goal < ${IDLE_GOAL} %)  ${verdict(idle < IDLE_GOAL)}`);
} finally {
  await browser.close();
}
