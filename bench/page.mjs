// The page's figures in headless Chromium: size, load to title (beside a static
// page of the same size showing the same text), key to echo, idle cost.
//   node bench/page.mjs [PAGE]      (`make bench` runs it on build/web/quillmere.html)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch } from '../tests/browser/browser.mjs';

const GZIP_GOAL_KB = 100;
const TITLE_GOAL_MS = 300;  // median of LOADS, from the navigation's start
const TITLE_RATIO_GOAL = 1.5;  // against the static page's median
const ECHO_GOAL_MS = 16;    // one frame
const IDLE_GOAL = 1;        // per cent of the main thread's time
const LOADS = 10;           // of each page, in turn
const ECHOES = 100;
const IDLE_SECONDS = 5;

const path = resolve(process.argv[2] || 'build/web/quillmere.html');
const url = pathToFileURL(path).href;
const bytes = readFileSync(path);

// The static page: the title screen's text in a <pre>, made up to the page's
// size with a comment at its end (where the page's scripts stand).
const titleRows = [...bytes.toString('utf8').matchAll(/<div\s+class="pre"><span[^>]*>([^<]*)<\/span><\/div>/g)]
  .map(match => match[1]);
if (titleRows.length !== 25) throw new Error(`${path}: no title screen of 25 rows in the page`);
const staticHead = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>static</title>' +
  '</head><body><pre id="screen">' + titleRows.join('\n') + '</pre><!--';
const staticTail = '--></body></html>\n';
const staticDir = mkdtempSync(join(tmpdir(), 'quillmere-bench-'));
const staticPath = join(staticDir, 'static.html');
writeFileSync(staticPath, staticHead +
  'x'.repeat(Math.max(0, bytes.length - Buffer.byteLength(staticHead + staticTail))) + staticTail);
const staticUrl = pathToFileURL(staticPath).href;

// Before the page's own script: when the title first shows, and each key's
// time next to the moment the screen next changed. It watches the whole
// document from before the screen exists, so that a title drawn before the
// document has finished loading, or parsed from it, is seen too. The title
// is shown at the first contentful paint when it was there by then (the
// time the frame was presented), else once the next frame has been drawn
// (the task after its animation callbacks): alike for both pages.
function probes() {
  window.probe = { seen: null, painted: null, drawn: null, echoes: [], pendingKey: null };
  new PerformanceObserver(list => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint') window.probe.painted = entry.startTime;
    }
  }).observe({ type: 'paint', buffered: true });
  const observer = new MutationObserver(records => {
    const screen = document.getElementById('screen');
    if (!screen) return;
    if (window.probe.seen === null && screen.textContent.includes('VHS Quillmere')) {
      window.probe.seen = performance.now();
      requestAnimationFrame(() => setTimeout(() => { window.probe.drawn = performance.now(); }));
    }
    if (!records.some(record => screen.contains(record.target))) return;
    const now = performance.now();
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
  // The two pages in turn, each load in a fresh context; the page's last
  // load stays open for the figures below.
  const titles = { page: [], static: [] };
  let page;
  for (let i = 0; i < 2 * LOADS; ++i) {
    const which = i % 2 ? 'static' : 'page';
    const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
    await context.addInitScript(probes);
    const opened = await context.newPage();
    await opened.goto(which === 'page' ? url : staticUrl);
    await opened.waitForFunction(() => window.probe.drawn !== null && window.probe.painted !== null);
    const { seen, painted, drawn } = await opened.evaluate(() => window.probe);
    titles[which].push(seen <= painted ? painted : drawn);
    if (which === 'page' && i >= 2 * LOADS - 2) page = opened;
    else await context.close();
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
  const title = median(titles.page);
  const ratio = title / median(titles.static);
  console.log(`Web page in headless Chromium (${path})`);
  row('file size', `${(bytes.length / 1024).toFixed(1)} KB, gzipped ${(gzipped / 1024).toFixed(1)} KB` +
    ` (goal <= ${GZIP_GOAL_KB} KB)  ${verdict(gzipped <= GZIP_GOAL_KB * 1024)}`);
  row('navigation start to title shown', `median ${title.toFixed(1)} ms of ${LOADS} loads` +
    ` (${titles.page.map(t => t.toFixed(0)).join(', ')}; goal <= ${TITLE_GOAL_MS} ms)` +
    `  ${verdict(title <= TITLE_GOAL_MS)}`);
  row('  a static page of the same size', `median ${median(titles.static).toFixed(1)} ms` +
    ` (${titles.static.map(t => t.toFixed(0)).join(', ')}), loaded in turn with the page`);
  row('  title ratio, page to static', `${ratio.toFixed(2)}x (goal <= ${TITLE_RATIO_GOAL}x)` +
    `  ${verdict(ratio <= TITLE_RATIO_GOAL)}`);
  row(`key event to echo, ${ECHOES} keys`, `median ${median(echoes).toFixed(2)} ms,` +
    ` max ${Math.max(...echoes).toFixed(2)} ms (goal < ${ECHO_GOAL_MS} ms)` +
    `  ${verdict(Math.max(...echoes) < ECHO_GOAL_MS)}`);
  row(`main thread at a prompt, ${IDLE_SECONDS} s`, `${idle.toFixed(2)} % busy` +
    ` (goal < ${IDLE_GOAL} %)  ${verdict(idle < IDLE_GOAL)}`);
} finally {
  await browser.close();
  rmSync(staticDir, { recursive: true });
}
