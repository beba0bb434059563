// Lighthouse's four scores for the page, served over HTTP on 127.0.0.1, with
// its mobile settings, in headless Chromium.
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
try {
  const result = await lighthouse(url, {
    port: chrome.port, output: 'json', logLevel: 'error',
    onlyCategories: Object.keys(GOALS),
  });
  const { categories, audits } = result.lhr;
  console.log(`Lighthouse ${result.lhr.lighthouseVersion}, mobile, on ${url}`);
  for (const [id, goal] of Object.entries(GOALS)) {
    const counted = categories[id].auditRefs.filter(ref => ref.weight > 0 &&
      !(NOT_COUNTED[id] || []).includes(ref.id) && audits[ref.id].score !== null);
    const weight = counted.reduce((sum, ref) => sum + ref.weight, 0);
    const score = Math.round(100 * counted.reduce((sum, ref) =>
      sum + ref.weight * audits[ref.id].score, 0) / weight);
    const failing = counted.filter(ref => audits[ref.id].score < 1).map(ref => ref.id);
    const note = NOT_COUNTED[id] ? ` (${Math.round(categories[id].score * 100)} with robots.txt)` : '';
    console.log(`  ${categories[id].title.padEnd(34)} ${score}${note} (goal >= ${goal})` +
      `  ${score >= goal ? 'ok' : 'BELOW GOAL'}` +
      (failing.length && id !== 'performance' ? `: ${failing.join(', ')}` : ''));
  }
} finally {
  await chrome.kill();
  server.close();
}
