// The program's WebVTT chapters, read by Chromium through <track kind="chapters">.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch } from './browser.mjs';

const program = process.env.QUILLMERE_PROGRAM || 'build/quillmere';
const titles = JSON.parse(readFileSync(new URL('../readers/chapter_titles.json', import.meta.url)));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The program's output for the titles, one reading every 500 from 0.
function chapters(format) {
  const dir = mkdtempSync(join(tmpdir(), 'quillmere-chapters-'));
  try {
    const list = join(dir, 'labels.csv');
    writeFileSync(list, 'reading,title\n' +
      titles.map((t, i) => `${500 * i},"${t.replaceAll('"', '""')}"\n`).join(''));
    return execFileSync(program, ['-t', 'T-120', '-s', 'SP', '-H', '3500', '--chapters', list,
      '--format', format], { encoding: 'utf8' });
  } finally {
    rmSync(dir, { recursive: true });
  }
}

function milliseconds(clock) {  // H:MM:SS.mmm
  const [h, m, s] = clock.split(':');
  return Math.round((Number(h) * 3600 + Number(m) * 60 + Number(s)) * 1000);
}

test('Chromium reads the WebVTT chapters with their times and titles', async () => {
  // The page and its track from one made-up origin, served here: a track
  // must come from the page's own origin, and nothing goes to the network.
  const origin = 'https://chapters.quillmere.invalid';
  const files = {
    '/': ['text/html', '<!doctype html><title>chapters</title>' +
      '<video><track kind="chapters" src="chapters.vtt" default></video>'],
    '/chapters.vtt': ['text/vtt', chapters('vtt')],
  };
  const context = await browser.newContext();
  await context.route(`${origin}/**`, route => {
    const [contentType, body] = files[new URL(route.request().url()).pathname];
    route.fulfill({ contentType, body });
  });
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  const cues = await page.evaluate(() => new Promise((resolve, reject) => {
    const element = document.querySelector('track');
    const read = () => resolve([...element.track.cues].map(cue => ({
      start: Math.round(cue.startTime * 1000), end: Math.round(cue.endTime * 1000),
      title: cue.getCueAsHTML().textContent,
    })));
    if (element.readyState === 2) read();
    element.addEventListener('load', read);
    element.addEventListener('error', () => reject(new Error('the track did not load')));
    element.track.mode = 'hidden';
  }));
  await context.close();

  // The times and titles of the program's CSV; a cue is one line, so a
  // title's line ends show as blanks.
  const rows = chapters('csv');
  const want = titles.map((title, i) => ({
    start: milliseconds(rowField(rows, i, 1)), end: milliseconds(rowField(rows, i, 2)),
    title: title.replaceAll('\n', ' '),
  }));
  assert.deepEqual(cues, want);
  assert.equal(want.at(-1).end, 7200000);
});

// Field `n` (one of the times, which are never quoted) of data row `i`.
function rowField(csv, i, n) {
  const rows = csv.split('\n').filter(line => /^\d+,/.test(line));
  return rows[i].split(',')[n];
}
