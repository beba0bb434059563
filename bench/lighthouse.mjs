// Lighthouse's four scores for the page, served over HTTP on 127.0.0.1, with
// its mobile settings, in headless Chromium: the median of RUNS runs each.
//   node bench/lighthouse.mjs [PAGE]   (`make bench` runs it; bench/package.json pins it)
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { resolve } from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { chromiumPath } from '../tests/browser/browser.mjs';

// Goals per category; SEO leaves out robots.txt, which the page's content
// policy forbids it to fetch.
const GOALS = { performance: 95, accessibility: 100, 'best-practices': 100, seo: 100 };
const NOT_COUNTED = { seo: ['robots-txt'] };
const RUNS = 3;

const page = readFileSync(resolve(process.argv[2] || 'build/web/quillmere.html'));
const server = createServer((request, response) => {
  if (request.url === '/' || request.url === '/quillmere.html') {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(page);
  } else {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
  }
});
await new Promise(done => server.listen(0, '127.0.0.1', done));
const url = `http://127.0.0.1:${server.address().port}/quillmere.html`;

const chrome = await chromeLauncher.launch({
  chromePath: chromiumPath(),
  chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu'],
});
// One run's score per category (with the audits not counted left out), the
// whole score where some are, and the audits that fell short.
function scores(lhr) {
  const { categories, audits } = lhr;
  return Object.fromEntries(Object.keys(GOALS).map(id => {
    const counted = categories[id].auditRefs.filter(ref => ref.weight > 0 &&
      !(NOT_COUNTED[id] || []).includes(ref.id) && audits[ref.id].score !== null);
    const weight = counted.reduce((sum, ref) => sum + ref.weight, 0);
    const score = Math.round(100 * counted.reduce((sum, ref) =>
      sum + ref.weight * audits[ref.id].score, 0) / weight);
    const failing = counted.filter(ref => audits[ref.id].score < 1).map(ref => ref.id);
    return [id, { title: categories[id].title, score, whole: Math.round(categories[id].score * 100),
      failing }];
  }));
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const runs = [];
  let version = '';
  for (let i = 0; i < RUNS; ++i) {
    const result = await lighthouse(url, {
      port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: Object.keys(GOALS),
    });
    version = result.lhr.lighthouseVersion;
    runs.push(scores(result.lhr));
  }
  console.log(`Lighthouse ${version}, mobile, on ${url}, median of ${RUNS} runs`);
  for (const [id, goal] of Object.entries(GOALS)) {
    const score = median(runs.map(run => run[id].score));
    const each = runs.map(run => run[id].score).join(', ');
    const failing = [...new Set(runs.flatMap(run => run[id].failing))];
    const note = NOT_COUNTED[id] ? `, ${median(runs.map(run => run[id].whole))} with robots.txt` : '';
    console.log(`  ${runs[0][id].title.padEnd(34)} ${score} (${each}${note}; goal >= ${goal})` +
      `  ${score >= goal ? 'ok' : 'BELOW GOAL'}` +
      (failing.length && id !== 'performance' ? `: ${failing.join(', ')}` : ''));
  }
} finally {
  await chrome.kill();
  server.close();
}
