// The page in headless Chromium, against the headless host's screens for the same keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import { launch } from './browser.mjs';

const pageUrl = pathToFileURL(process.env.QUILLMERE_PAGE || 'build/web/quillmere.html').href;
const expectedScreens = process.env.QUILLMERE_EXPECTED || 'build/tests/browser/expected_screens';

// The text palette, as the page must draw it.
const palette = ['#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500',
  '#AAAAAA', '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55',
  '#FFFFFF'].map(hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16)));
const rgb = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;

// Each step's screen on the headless host: keys named as they are pressed here.
function expected(width, steps) {
  return JSON.parse(execFileSync(expectedScreens, [String(width), ...steps], { encoding: 'utf8' }));
}

// Runs before the page's own script: records every oscillator, every
// breach of the page's content policy.
function recorder() {
  window.recorded = { tones: [], violations: [] };
  document.addEventListener('securitypolicyviolation',
    event => window.recorded.violations.push(event.violatedDirective));
  const create = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function () {
    const oscillator = create.call(this);
    // Times as asked for; a stop() without one is at once, at the time it was called.
    const tone = { type: null, frequency: null, start: null, stops: [] };
    window.recorded.tones.push(tone);
    const { start, stop } = oscillator;
    oscillator.start = function (when = 0) {
      tone.type = this.type;
      tone.frequency = this.frequency.value;
      tone.start = when;
      return start.call(this, when);
    };
    oscillator.stop = function (when = 0) {
      tone.stops.push(when || this.context.currentTime);
      return stop.call(this, when);
    };
    return oscillator;
  };
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// A fresh page at a window `width` CSS pixels wide; `query` ends its address.
async function open(width, query = '') {
  const context = await browser.newContext({ viewport: { width, height: 720 } });
  await context.addInitScript(recorder);
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', request => requests.push(request.url()));
  page.on('pageerror', error => errors.push(error.message));
  page.on('console', message => message.type() === 'error' && errors.push(message.text()));
  await page.goto(pageUrl + query);
  return { context, page, requests, errors };
}

async function press(page, keys) {
  for (const key of keys.split(' ').filter(Boolean)) await page.keyboard.press(key);
}

async function tap(page, keys) {
  for (const key of keys.split(' ').filter(Boolean)) {
    await page.getByRole('button', { name: key, exact: true }).click();
  }
}

// What the page shows, cell by cell, as the DOM has it styled.
function shownCells() {
  return [...document.querySelectorAll('#screen > div')].map(row => {
    const cells = [];
    for (const span of row.children) {
      const style = getComputedStyle(span);
      for (const character of span.textContent) {
        cells.push({
          character,
          foreground: style.color,
          background: style.backgroundColor,
          blinking: style.animationName !== 'none',
          mark: style.boxShadow !== 'none',
        });
      }
    }
    return cells;
  });
}

async function waitForText(page, rows) {
  const text = rows.join('\n');
  try {
    await page.waitForFunction(t => document.getElementById('screen').innerText === t, text,
      { timeout: 5000 });
  } catch {
    assert.equal(await page.locator('#screen').innerText(), text, 'the screen\'s text');
  }
}

// The screen matches the headless host's: text, and every cell's character,
// colours and blinking, the cursor mark, and in pixels each cell's background
// and the border all round.
async function expectScreen(page, screen, where) {
  await waitForText(page, screen.rows);
  const cells = await page.evaluate(shownCells);
  assert.equal(cells.length, 25, where);
  screen.rows.forEach((row, r) => {
    assert.equal(cells[r].length, row.length, `${where}: row ${r + 1}'s cells`);
    for (let c = 0; c < row.length; ++c) {
      const byte = parseInt(screen.attributes[r].slice(2 * c, 2 * c + 2), 16);
      const want = {
        character: row[c],
        foreground: rgb(palette[byte & 15]),
        background: rgb(palette[(byte >> 4) & 7]),
        blinking: (byte & 128) !== 0,
        mark: screen.cursor !== null && screen.cursor[0] === r + 1 && screen.cursor[1] === c + 1,
      };
      assert.deepEqual(cells[r][c], want, `${where}: cell (${r + 1}, ${c + 1})`);
    }
  });
  await expectPixels(page, screen, where);
}

// Each cell's background is read at its middle, in a picture taken with
// the text and the cursor mark made transparent for the moment, so that no
// glyph's ink is read, whatever the size of the font.
async function expectPixels(page, screen, where) {
  const width = screen.rows[0].length;
  const setInk = shown => page.evaluate(on => {
    for (const span of document.querySelectorAll('#screen span')) {
      span.style.color = on ? '' : 'transparent';
      span.style.boxShadow = on ? '' : 'none';
      span.style.animation = on ? '' : 'none';
    }
  }, shown);
  await setInk(false);
  // The whole page, where the screen may reach below the window.
  const png = PNG.sync.read(await page.screenshot({ fullPage: true }));
  await setInk(true);
  const [scrollX, scrollY, scale] = await page.evaluate(() => [scrollX, scrollY, devicePixelRatio]);
  const at = (x, y) => {
    const i = (Math.round((y + scrollY) * scale) * png.width + Math.round((x + scrollX) * scale)) * 4;
    return [png.data[i], png.data[i + 1], png.data[i + 2]];
  };
  const box = await page.locator('#screen').boundingBox();
  const frame = await page.locator('#frame').boundingBox();
  const cellWidth = box.width / width;
  const cellHeight = box.height / 25;
  for (let r = 0; r < 25; ++r) {
    for (let c = 0; c < width; ++c) {
      const byte = parseInt(screen.attributes[r].slice(2 * c, 2 * c + 2), 16);
      assert.deepEqual(at(box.x + (c + 0.5) * cellWidth - 0.5, box.y + (r + 0.5) * cellHeight - 0.5),
        palette[(byte >> 4) & 7], `${where}: background of cell (${r + 1}, ${c + 1})`);
    }
  }
  const margins = [box.x - frame.x, box.y - frame.y, frame.x + frame.width - box.x - box.width,
    frame.y + frame.height - box.y - box.height];
  for (const margin of margins) assert.ok(margin >= 8, `${where}: border of ${margin} px`);
  const border = palette[screen.border];
  const middleX = box.x + box.width / 2;
  const middleY = box.y + box.height / 2;
  for (const [x, y] of [[frame.x + 3, middleY], [box.x + box.width + 4, middleY],
    [middleX, frame.y + 3], [middleX, box.y + box.height + 4], [frame.x + 3, frame.y + 3]]) {
    assert.deepEqual(at(x, y), border, `${where}: border at (${x}, ${y})`);
  }
}

// Steps of a run: the keys, and whether they are pressed or tapped on the keypad.
async function runSteps(page, width, steps) {
  const want = expected(width, steps.map(s => s.keys));
  for (const [i, step] of steps.entries()) {
    await (step.tap ? tap : press)(page, step.keys);
    await expectScreen(page, want.screens[i], `${width} columns, after "${step.keys}"`);
  }
  return want;
}

async function expectEnded(page, ended) {
  const note = page.locator('#ended');
  if (ended) {
    await note.waitFor({ state: 'visible', timeout: 5000 });
    assert.match(await note.innerText(), /ended.*press a key or tap the screen/);
  } else {
    await note.waitFor({ state: 'hidden', timeout: 5000 });
  }
}

// The tones the page made: each a square wave at the divided clock's pitch,
// scheduled for the tone's length; `cut` tells which were stopped early.
function expectTones(tones, want, where) {
  assert.equal(tones.length, want.length, `${where}: number of tones`);
  tones.forEach((tone, i) => {
    assert.equal(tone.type, 'square', `${where}: tone ${i + 1}'s type`);
    const pitch = 1193180 / want[i].divisor;
    assert.ok(Math.abs(tone.frequency - pitch) < 1e-3,
      `${where}: tone ${i + 1} at ${tone.frequency} Hz, not ${pitch}`);
    assert.ok(Math.abs(tone.stops[0] - tone.start - want[i].length / 1000) < 1e-5,
      `${where}: tone ${i + 1} scheduled for ${tone.stops[0] - tone.start} s`);
  });
}

const title = expected(80, ['']).screens[0];

describe('the page', () => {
  test('a whole run at 80 columns, the end and a restart by a key', async () => {
    const { context, page, requests, errors } = await open(1024);
    const steps = [
      '', 'Space', '1 8 0 Enter', '9 9 Enter', 'a', 'ArrowUp', '5 Backspace', '6 0 Enter',
      '3 Enter', '2 Enter', 'Enter', '2 1 1 0 Enter', '1 0 0 0 0 0 0 Enter', '1 2 3 Enter',
      'Control+Backslash', 'F1', '0 Enter',
    ].map(keys => ({ keys }));
    const want = await runSteps(page, 80, steps);
    assert.ok(want.screens.at(-1).ended);
    await expectEnded(page, true);
    const recorded = await page.evaluate(() => window.recorded);
    // 400 Hz for "a", 250 for ArrowUp, 400 for the break's key, 250 for F1.
    assert.deepEqual(want.tones.map(t => t.frequency), [400, 250, 400, 250]);
    expectTones(recorded.tones, want.tones, '80 columns');

    // The key that starts it again is taken by that: the title stays.
    await page.keyboard.press('5');
    await expectEnded(page, false);
    await expectScreen(page, title, 'after the restart');
    await page.waitForTimeout(200);
    await expectScreen(page, title, 'a moment after the restart');

    assert.deepEqual(requests, [pageUrl], 'requests');
    assert.deepEqual(recorded.violations, [], 'content policy');
    assert.deepEqual(errors, [], 'errors');
    assert.equal(await page.evaluate(() => document.cookie + localStorage.length), '0');
    await context.close();
  });

  test('a whole run at 40 columns on the keypad, asked for', async () => {
    const { context, page, requests, errors } = await open(600, '?columns=40');
    const steps = [
      { keys: '' }, { keys: 'Space' }, { keys: '1 8 0 Enter', tap: true },
      { keys: '1 2 0 Enter', tap: true }, { keys: '5 Enter', tap: true },
      { keys: '4 Enter', tap: true }, { keys: '1 5 2 4 Backspace 3 Enter', tap: true },
      { keys: '1 0 0 0 Enter', tap: true }, { keys: '9 9 9 9 9 9 Enter', tap: true },
      { keys: 'a' }, { keys: '0 Enter', tap: true },
    ];
    const want = await runSteps(page, 40, steps);
    await expectEnded(page, true);
    expectTones((await page.evaluate(() => window.recorded)).tones, want.tones, '40 columns');

    // A tap on the screen starts it again.
    await page.locator('#screen').click();
    await expectEnded(page, false);
    await expectScreen(page, expected(40, ['']).screens[0], 'after a tap');
    assert.deepEqual(requests, [pageUrl + '?columns=40'], 'requests');
    assert.deepEqual(errors, [], 'errors');
    await context.close();
  });

  test('80 columns in every window, 40 only when asked for', async () => {
    for (const [window, query, columns] of [[1024, '', 80], [640, '', 80], [360, '', 80],
      [320, '', 80], [600, '?columns=40', 40], [1024, '?columns=40', 40], [360, '?columns=80', 80]]) {
      const { context, page } = await open(window, query);
      await expectScreen(page, expected(columns, ['']).screens[0], `${window} px${query}`);
      await context.close();
    }
  });

  // Refused keys typed ahead queue their tones; the break meets the next
  // request and ends the program, cutting the sounding tone short. The
  // refused keys go in as one task, so that on a loaded machine the page
  // cannot sound their tones (a tick each) before the break arrives.
  test('the break key meets a waiting tone', async () => {
    const refused = 40;
    for (const breakKey of ['Control+Backslash', 'Control+Pause']) {
      const { context, page } = await open(1024);
      await waitForText(page, title.rows);
      await press(page, 'Space');
      const keys = ['Space', ...Array(refused).fill('a')];
      await page.evaluate(count => {
        for (let i = 0; i < count; ++i) {
          dispatchEvent(new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', bubbles: true }));
        }
      }, refused);
      await page.keyboard.press(breakKey);
      const want = expected(80, [keys.join(' ') + ' Control+Backslash']);
      const screen = want.screens[0];
      assert.ok(screen.rows.some(row => row.startsWith('*Break*')));
      await expectScreen(page, screen, `after ${breakKey}`);
      await expectEnded(page, true);
      const { tones } = await page.evaluate(() => window.recorded);
      assert.ok(tones.length >= 1 && tones.length < refused, `${tones.length} tones sounded`);
      const last = tones.at(-1);
      assert.ok(last.stops.at(-1) < last.stops[0], 'the sounding tone stopped at the break');
      await context.close();
    }
  });

  // A paste types its characters as keys, as a terminal's paste does; keys
  // the browser keeps reach the program as nothing. Before the first key
  // press or tap the audio is locked: the refused "a" sounds no tone, then
  // or later.
  test('a paste, and the browser\'s own keys', async () => {
    const { context, page } = await open(1024);
    await waitForText(page, title.rows);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', ' a60\r\n2\n');
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    const want = expected(80, ['Space a 6 0 Enter 2 Enter']);
    await expectScreen(page, want.screens[0], 'after the paste');
    for (const key of ['Control+Shift+KeyI', 'Meta+KeyA', 'Control+Tab', 'Shift', 'Control+KeyR',
      'Control+Digit1', 'Control+Minus']) {
      await page.keyboard.press(key);
    }
    await page.waitForTimeout(200);
    await expectScreen(page, want.screens[0], 'after the browser\'s keys');
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);
    await context.close();
  });
});

// The focused element's name, and whether a focus ring shows.
const focusedControl = page => page.evaluate(() => {
  const e = document.activeElement;
  return { name: e.labels?.[0]?.textContent || e.getAttribute('aria-label') || e.textContent.trim(),
    ring: getComputedStyle(e).outlineStyle !== 'none' };
});

// Before the page's own script: the layout shifts not caused by input, and
// each key press's fate once the page's own handler has seen it.
function watcher() {
  window.watched = { shift: 0, keys: [] };
  new PerformanceObserver(list => {
    for (const entry of list.getEntries()) {
      if (!entry.hadRecentInput) window.watched.shift += entry.value;
    }
  }).observe({ type: 'layout-shift', buffered: true });
  addEventListener('DOMContentLoaded', () => addEventListener('keydown', event =>
    window.watched.keys.push({ key: event.key, taken: event.defaultPrevented })));
}

async function openWith(options, query = '') {
  const { query: _, ...contextOptions } = options;
  const context = await browser.newContext(contextOptions);
  await context.addInitScript(recorder);
  await context.addInitScript(watcher);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(pageUrl + query);
  return { context, page, errors };
}

const logLines = page => page.evaluate(() =>
  [...document.querySelectorAll('#said p')].flatMap(p => p.textContent.split('\n')));

// axe-core with every rule it has, the experimental ones among them. What
// only AAA asks for is reported (on standard error) and not failed.
const aaaReported = new Set();
async function axeViolations(page, where) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const rules = Object.fromEntries(axe.getRules().map(rule => [rule.ruleId, { enabled: true }]));
    return (await axe.run(document, { rules })).violations.map(v => ({
      aaaOnly: v.tags.includes('wcag2aaa') &&
        !v.tags.some(tag => /^wcag2\d*a{1,2}$/.test(tag) || tag === 'best-practice'),
      text: `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`,
    }));
  });
  for (const v of found.filter(v => v.aaaOnly)) {
    if (!aaaReported.has(v.text)) console.error(`axe-core, AAA only (${where}): ${v.text}`);
    aaaReported.add(v.text);
  }
  return found.filter(v => !v.aaaOnly).map(v => v.text);
}
const axeSource = readFileSync(new URL('node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// Nothing stands where no scroll reaches (left of or above the page), the
// page itself does not scroll sideways, and the screen's every cell can be
// scrolled to: in its frame, which may scroll both ways, and down the page.
async function expectReflow(page, where) {
  const found = await page.evaluate(() => {
    const outside = [...document.querySelectorAll('body *')].filter(e => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && (r.left + scrollX < -0.5 || r.top + scrollY < -0.5);
    }).map(e => e.id || e.tagName);
    const frame = document.getElementById('frame');
    const screen = document.getElementById('screen');
    const edges = [];
    for (const left of [0, frame.scrollWidth]) {
      frame.scrollLeft = left;
      const f = frame.getBoundingClientRect();
      const s = screen.getBoundingClientRect();
      edges.push(left ? s.right - f.right : f.left - s.left);
    }
    frame.scrollLeft = 0;
    const bottom = screen.getBoundingClientRect().bottom + scrollY;
    return { outside, edges, sideways: document.documentElement.scrollWidth - innerWidth,
      below: bottom - document.documentElement.scrollHeight };
  });
  assert.deepEqual(found.outside, [], `${where}: at a negative offset`);
  assert.ok(found.sideways <= 0, `${where}: the page scrolls ${found.sideways} px sideways`);
  assert.ok(found.edges.every(e => e <= 0.5), `${where}: the screen's edge out of reach by ${found.edges}`);
  assert.ok(found.below <= 0.5, `${where}: the screen's foot out of reach`);
}

describe('the page for everyone', () => {
  test('says what it is, and a tap on the title goes on', async () => {
    const { context, page, errors } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    assert.equal(await page.locator('h1').count(), 1);
    assert.match(await page.locator('h1').innerText(), /tape counter/);
    assert.match(await page.locator('header').innerText(), /press any key or tap the screen to start/i);
    assert.match(await page.locator('meta[name="description"]').getAttribute('content'), /counter/);
    assert.equal(await page.getByRole('main').count(), 1);
    const help = page.locator('#help');
    assert.equal(await help.locator('li').first().isVisible(), false);
    await page.getByText('How to use').click();
    assert.match(await help.innerText(), /Ctrl\+\\.*break key/s);
    assert.match(await help.innerText(), /Ctrl\+V/);
    await page.getByText('How to use').click();
    assert.equal(await help.locator('li').first().isVisible(), false);
    // The title's terms of distribution, as the page shows them: the MIT
    // licence, without warranty.
    const shown = (await page.locator('#screen').innerText()).split('\n');
    assert.deepEqual(shown.slice(4, 7).map(row => row.trimEnd()), [
      'You may use, copy, change, publish, give away and sell copies of',
      'this program under the MIT licence, as long as this notice goes',
      'with every copy. It comes as is, without warranty of any kind.']);
    // The licences of the code the page holds, ours and what is compiled in.
    const credits = page.locator('#credits');
    assert.equal(await credits.locator('li').first().isVisible(), false);
    await credits.locator('summary').click();
    const listed = await credits.innerText();
    for (const name of ['MIT', 'emmalloc', 'University of Illinois/NCSA', 'libc++abi',
      'Apache-2.0 WITH LLVM-exception', 'musl', 'Permission is hereby granted']) {
      assert.ok(listed.includes(name), `the page's licences leave out ${name}`);
    }
    await credits.locator('summary').click();
    await page.evaluate(() => scrollTo(0, 0));

    const want = expected(80, ['', 'Space', 'a']);
    await page.locator('#screen').click();
    await expectScreen(page, want.screens[1], 'after a tap on the title');
    // At a digit prompt a tap is not a key: no tone, no change.
    await page.locator('#screen').click();
    await page.waitForTimeout(200);
    await expectScreen(page, want.screens[1], 'after a tap at the prompt');
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);

    // The mute switch silences the refused key's tone, and says it is on.
    const mute = page.getByRole('button', { name: 'Mute tones' });
    await mute.click();
    assert.equal(await mute.getAttribute('aria-pressed'), 'true');
    await press(page, 'a');
    await expectScreen(page, want.screens[2], 'a refused key, muted');
    await page.waitForTimeout(200);
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);
    await mute.click();
    await press(page, 'a');
    await page.waitForFunction(() => window.recorded.tones.length === 1, null, { timeout: 5000 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('paste, copy, select all and the address bar keys, pressed for real', async () => {
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await waitForText(page, title.rows);
    const want = expected(80, ['Space', '6 0 Enter', '2 Enter']);
    await press(page, 'Space');
    await page.evaluate(() => navigator.clipboard.writeText('60\n'));
    await page.keyboard.press('Control+V');
    await expectScreen(page, want.screens[1], 'after Ctrl+V');
    await page.evaluate(() => navigator.clipboard.writeText('2\r\n'));
    await page.keyboard.press('Shift+Insert');
    await expectScreen(page, want.screens[2], 'after Shift+Insert');

    await page.keyboard.press('Control+A');
    const selected = await page.evaluate(() => getSelection().toString());
    assert.equal(selected.replace(/\n+$/, ''), want.screens[2].rows.join('\n').replace(/\n+$/, ''));
    await page.keyboard.press('Control+C');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), selected);
    // Without a selection Ctrl+C is the program's, a refused key.
    await page.evaluate(() => getSelection().removeAllRanges());
    await page.keyboard.press('Control+C');
    await page.waitForFunction(() => window.recorded.tones.length === 1, null, { timeout: 5000 });

    for (const key of ['F6', 'Control+KeyL', 'Alt+KeyD']) await page.keyboard.press(key);
    await page.waitForTimeout(200);
    await expectScreen(page, want.screens[2], 'after the address bar keys');
    // Ctrl+C with a selection was left to the browser too (the copy above).
    const keys = await page.evaluate(() => window.watched.keys);
    const watchedKeys = ['v', 'insert', 'a', 'f6', 'l', 'd'];
    assert.deepEqual(keys.map(k => ({ key: k.key.toLowerCase(), taken: k.taken }))
      .filter(k => watchedKeys.includes(k.key)),
    watchedKeys.map(key => ({ key, taken: key === 'a' })),
      'only Ctrl+A, which selects the screen alone, is kept from the browser');
    assert.equal((await page.evaluate(() => window.recorded)).tones.length, 1);
    await context.close();
  });

  test('Tab moves through the screen and the controls, with a ring, and out', async () => {
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    // The keypad is one stop, at the key last moved to.
    const order = ['Quillmere screen', '1', 'Break', 'Mute tones', 'Tape labels', 'How to use'];
    const focused = () => focusedControl(page);
    for (const name of order) {
      await page.keyboard.press('Tab');
      assert.deepEqual(await focused(), { name, ring: true }, `Tab to ${name}`);
    }
    for (const name of order.slice(0, -1).reverse()) {
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await focused(), { name, ring: true }, `Shift+Tab to ${name}`);
    }
    // Keys typed on the focused screen reach the program; Tab leaves it.
    await page.keyboard.press('Space');
    await expectScreen(page, expected(80, ['', 'Space']).screens[1], 'a key on the screen');
    await page.keyboard.press('Tab');
    assert.equal((await focused()).name, '1');
    // Enter on a keypad key is that key's press, not the program's Enter.
    await page.keyboard.press('Enter');
    const screenNow = expected(80, ['Space 1']).screens[0].rows;
    await waitForText(page, screenNow);
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);

    // Enter on the tape labels switch opens the view, whose fields come
    // next; what is typed in them stays out of the program.
    await page.getByRole('button', { name: 'Tape labels' }).focus();
    await page.keyboard.press('Enter');
    await page.locator('#labels').waitFor({ state: 'visible' });
    const fields = ['Tape type', 'Speed', 'Speed changes (optional)', 'Known points (optional)',
      'Capture start', 'Offset (optional)', 'Duration (optional)', 'Label list',
      'Join labels of the same time',
      'Open a CSV file', 'Format', 'Save the chapter file', 'How to use'];
    for (const name of fields) {
      await page.keyboard.press('Tab');
      assert.deepEqual(await focused(), { name, ring: true }, `Tab to ${name}`);
      if (name === 'Label list') await page.keyboard.type('0,A');  // the save button can be used
    }
    for (const name of ['Tape labels', ...fields.slice(0, -1)].reverse()) {
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await focused(), { name, ring: true }, `Shift+Tab to ${name}`);
    }
    await page.waitForTimeout(200);
    await waitForText(page, screenNow);
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);
    await context.close();
  });

  test('the keypad is one Tab stop, moved in as a grid', async () => {
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    await press(page, 'Space');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.deepEqual(await focusedControl(page), { name: '1', ring: true });
    // The keys stand 1 2 3 / 4 5 6 / 7 8 9 / Backspace 0 Enter; a move past
    // an edge stays where it is.
    const moves = [['ArrowRight', '2'], ['ArrowRight', '3'], ['ArrowRight', '3'], ['ArrowDown', '6'],
      ['ArrowDown', '9'], ['ArrowDown', 'Enter'], ['ArrowDown', 'Enter'], ['ArrowLeft', '0'],
      ['Home', 'Backspace'], ['ArrowLeft', 'Backspace'], ['End', 'Enter'], ['ArrowUp', '9'],
      ['Control+Home', '1'], ['ArrowUp', '1'], ['ArrowLeft', '1'], ['Control+End', 'Enter'],
      ['ArrowUp', '9'], ['ArrowUp', '6'], ['Home', '4']];
    for (const [key, name] of moves) {
      await page.keyboard.press(key);
      assert.deepEqual(await focusedControl(page), { name, ring: true }, `${key} to ${name}`);
    }
    // None of those reached the program (its arrows would sound a tone), and
    // the keys' presses do: Enter and Space on the focused key, digits typed.
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press(' ');
    await page.keyboard.press('0');
    await waitForText(page, expected(80, ['Space 4 5 0']).screens[0].rows);
    assert.deepEqual((await page.evaluate(() => window.recorded)).tones, []);
    // Out and back in by Tab: the key last moved to.
    await page.keyboard.press('Tab');
    assert.equal((await focusedControl(page)).name, 'Break');
    await page.keyboard.press('Shift+Tab');
    assert.equal((await focusedControl(page)).name, '5');
    assert.equal(await page.locator('#keypad button[tabindex="0"]').count(), 1);
    await context.close();
  });

  // A pointer's press on a switch or a key leaves typing to the screen; the
  // keyboard's Enter and Space on a focused switch still work it.
  test('a clicked switch leaves Enter to the screen', async () => {
    for (const touch of [false, true]) {
      const { context, page } = await openWith(touch ?
        { viewport: { width: 412, height: 915 }, isMobile: true, hasTouch: true } :
        { viewport: { width: 1024, height: 720 } });
      const click = locator => (touch ? locator.tap() : locator.click());
      const where = touch ? 'touch' : 'pointer';
      await waitForText(page, title.rows);
      await press(page, 'Space');
      const mute = page.getByRole('button', { name: 'Mute tones' });
      await click(mute);
      assert.equal(await mute.getAttribute('aria-pressed'), 'true', where);
      await press(page, '1 2 0 Enter');
      await waitForText(page, expected(80, ['Space 1 2 0 Enter']).screens[0].rows);
      assert.equal(await mute.getAttribute('aria-pressed'), 'true', `${where}: Enter left Mute alone`);
      await click(page.getByRole('button', { name: '4', exact: true }));
      const toggle = page.getByRole('button', { name: 'Tape labels' });
      await click(toggle);
      assert.equal(await toggle.getAttribute('aria-expanded'), 'true', where);
      await press(page, 'Enter');
      await waitForText(page, expected(80, ['Space 1 2 0 Enter 4 Enter']).screens[0].rows);
      assert.equal(await toggle.getAttribute('aria-expanded'), 'true', `${where}: Enter left the view open`);
      await context.close();
    }
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    const mute = page.getByRole('button', { name: 'Mute tones' });
    await mute.focus();
    await page.keyboard.press('Enter');
    assert.equal(await mute.getAttribute('aria-pressed'), 'true', 'Enter on the focused switch');
    await page.keyboard.press(' ');
    assert.equal(await mute.getAttribute('aria-pressed'), 'false', 'Space on the focused switch');
    await waitForText(page, title.rows);
    await context.close();
  });

  test('nothing moves while the page loads, at any size', async () => {
    for (const options of [{ viewport: { width: 1024, height: 720 } },
      { viewport: { width: 600, height: 720 } },
      { viewport: { width: 412, height: 823 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
      { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
      { viewport: { width: 600, height: 720 }, query: '?columns=40' }]) {
      const { context, page } = await openWith(options, options.query);
      const columns = options.query ? 40 : 80;
      await waitForText(page, expected(columns, ['']).screens[0].rows);
      await page.keyboard.press('Space');
      await waitForText(page, expected(columns, ['', 'Space']).screens[1].rows);
      const shift = await page.evaluate(() => window.watched.shift);
      assert.ok(shift < 0.02, `layout shift ${shift} at ${options.viewport.width} px`);
      await context.close();
    }
  });

  test('touch: large keys, a tap on the title, the keypad beside the screen on its side', async () => {
    const sizes = { phone: [412, 823], side: [844, 390], tablet: [768, 1024] };
    const keySizes = {};
    for (const [name, [width, height]] of Object.entries(sizes)) {
      const { context, page } = await openWith({ viewport: { width, height }, isMobile: true,
        hasTouch: true, deviceScaleFactor: 2 });
      const columns = 80;
      await waitForText(page, expected(columns, ['']).screens[0].rows);
      const boxes = await Promise.all((await page.locator('#side button').all())
        .map(button => button.boundingBox()));
      for (const box of boxes) assert.ok(box.width >= 48 && box.height >= 48, `${name}: a key ${box.width} x ${box.height}`);
      keySizes[name] = Math.min(...boxes.map(box => box.height));
      const frame = await page.locator('#frame').boundingBox();
      const keypad = await page.locator('#keypad').boundingBox();
      if (name === 'side') assert.ok(keypad.x >= frame.x + frame.width, 'the keypad beside');
      else assert.ok(keypad.y >= frame.y + frame.height, `${name}: the keypad below`);
      await page.locator('#screen').tap();
      await waitForText(page, expected(columns, ['', 'Space']).screens[1].rows);
      await context.close();
    }
    assert.ok(keySizes.tablet > keySizes.phone, 'the tablet\'s spare height goes to its keys');
  });

  // Zoom as WCAG's reflow is tested: a window of 1280 x 800 at 100, 200 and
  // 400 %. The screen keeps its 80 columns and every cell can be scrolled to;
  // the large print below it grows, and so does the form's text.
  test('zoom: every cell can be reached, the large print grows, nothing scrolls sideways', async () => {
    const fontOf = locator => locator.evaluate(e => parseFloat(getComputedStyle(e).fontSize));
    let largeBefore = 0;
    let formBefore = 0;
    for (const zoom of [1, 2, 4]) {
      const { context, page } = await openWith({
        viewport: { width: 1280 / zoom, height: 800 / zoom }, deviceScaleFactor: zoom });
      const where = `${zoom * 100} %`;
      await expectScreen(page, title, where);
      await press(page, 'Space');
      await expectReflow(page, where);
      if (zoom > 1) {
        const large = page.locator('#large-prompt');
        assert.equal(await large.innerText(), 'Enter tape type (T-60, T-120, T-180) : T-', where);
        const size = await fontOf(large);
        assert.ok(size >= 16 && size * zoom > largeBefore, `${where}: large print of ${size} px`);
        largeBefore = size * zoom;
      }
      for (const button of await page.locator('#side button').all()) {
        await button.scrollIntoViewIfNeeded();
        const reached = await button.evaluate(b => {
          const r = b.getBoundingClientRect();
          return r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5 && r.left >= -0.5 &&
            r.top >= -0.5 && document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === b;
        });
        assert.ok(reached, `${where}: ${await button.innerText()} out of reach`);
      }
      await tap(page, '6 0 Enter');
      await waitForText(page, expected(80, ['', 'Space', '6 0 Enter']).screens[2].rows);

      // The tape labels view's text grows with zoom too, and each of its
      // controls can be reached.
      await page.getByRole('button', { name: 'Tape labels' }).click();
      await page.getByLabel('Label list').fill('0,Start\n');
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      const formText = await fontOf(page.getByLabel('Label list')) * zoom;
      assert.ok(formText > formBefore, `${where}: the form's text ${formText} device px`);
      formBefore = formText;
      await expectReflow(page, `${where}, the tape labels view`);
      await page.getByLabel('Tape type').selectOption('0');  // its length asked for too
      await page.getByLabel('Tape length').waitFor({ state: 'visible' });
      for (const control of await page.locator('#labels :is(input, select, textarea, button)').all()) {
        await control.scrollIntoViewIfNeeded();
        const reached = await control.evaluate(e => {
          const r = e.getBoundingClientRect();
          return r.right <= innerWidth + 0.5 && r.left >= -0.5 &&
            document.elementFromPoint(r.x + Math.min(r.width / 2, 20), r.y + r.height / 2) === e;
        });
        assert.ok(reached, `${where}: ${await control.evaluate(e => e.id)} out of reach`);
      }
      await context.close();
    }
  });

  test('the screen keeps its columns when the window narrows', async () => {
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    await page.setViewportSize({ width: 600, height: 720 });
    await waitForText(page, title.rows);
    const [box, row] = await page.locator('#screen').evaluate(e =>
      [e.getBoundingClientRect().width, e.firstElementChild.scrollWidth]);
    assert.ok(box >= row - 0.5, `a screen ${box} px wide for a row of ${row} px`);
    await context.close();
  });

  test('a screen reader hears each new line once, in words', async () => {
    const { context, page } = await openWith({ viewport: { width: 1024, height: 720 } });
    assert.equal(await page.getByRole('application', { name: /screen/ }).count(), 1);
    assert.equal(await page.locator('[role="log"][aria-live="polite"]').count(), 1);
    await waitForText(page, title.rows);
    const steps = ['Space', '6 0 Enter', '2 Enter', 'Enter', '2 1 1 0 Enter'];
    const want = expected(80, steps);
    for (const [i, keys] of steps.entries()) {
      await press(page, keys);
      await waitForText(page, want.screens[i].rows);
    }
    await page.waitForFunction(() => document.querySelector('#said').textContent.includes('2110 is'));
    let lines = await logLines(page);
    assert.equal(lines.at(-1), 'Counter Value of 2110 is 60 minutes into the tape');
    assert.equal(lines.filter(l => l === 'Enter tape type (T-60, T-120, T-180) : T-').length, 1);
    assert.equal(lines.filter(l => l === 'Enter counter').length, 1);
    assert.ok(lines.includes('Tape Type is T-60 Tape Speed is SP 1st Hour Counter is 2110'));
    assert.ok(!lines.some(l => /W O R K I N G|: T-\d|: \d|  /.test(l) || l === ''), lines.join('|'));
    // The same answer again is said again.
    const entries = await page.locator('#said p').count();
    await press(page, '2 1 1 0 Enter');
    await page.waitForFunction(n => document.querySelectorAll('#said p').length > n, entries);
    assert.equal((await logLines(page)).at(-1), 'Counter Value of 2110 is 60 minutes into the tape');
    await press(page, '0 Enter');
    await expectEnded(page, true);
    lines = await logLines(page);
    assert.equal(lines.at(-1), await page.locator('#ended').innerText());
    // The screen's text can still be selected.
    assert.notEqual(await page.locator('#screen').evaluate(e => getComputedStyle(e).userSelect), 'none');
    await context.close();
  });

  test('axe-core finds nothing on the title, the answer, a refusal and the end', async () => {
    for (const [width, height, query] of [[1024, 720, ''], [360, 640, ''], [1280, 720, ''],
      [600, 720, '?columns=40']]) {
      const columns = query ? 40 : 80;
      const { context, page } = await openWith({ viewport: { width, height } }, query);
      const steps = ['', 'Space 1 8 0 Enter', '6 0 Enter 2 Enter Enter 2 1 1 0 Enter', '0 Enter'];
      const want = expected(columns, steps);
      const where = `${width} px${query}`;
      for (const [i, keys] of steps.entries()) {
        await press(page, keys);
        await waitForText(page, want.screens[i].rows);
        assert.deepEqual(await axeViolations(page, where), [], `${where}, after "${keys}"`);
      }
      // The keypad focused, then the tape labels view with its table, then with a refusal.
      await page.locator('#keypad button').first().focus();
      assert.deepEqual(await axeViolations(page, where), [], `${where}, the keypad focused`);
      await page.getByRole('button', { name: 'Tape labels' }).click();
      await page.getByLabel('Label list').fill('0,Start\n1000,"News, late"\n');
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      assert.deepEqual(await axeViolations(page, where), [], `${where}, the tape labels view`);
      await page.getByLabel('Tape type').selectOption('0');
      await page.getByLabel('Tape length').fill('T-180');
      await page.getByLabel('Known points').fill('1200=0:15:40 4000=1:07:05.250');
      await page.getByLabel('Speed changes').fill('3000=EP');
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      assert.deepEqual(await axeViolations(page, where), [], `${where}, another tape`);
      await page.getByLabel('Capture start').fill('x');
      await page.locator('#labels-table').waitFor({ state: 'hidden', timeout: 5000 });
      assert.deepEqual(await axeViolations(page, where), [], `${where}, a refusal in the view`);
      await context.close();
    }
  });

  test('the content policy refuses an injected script and handler', async () => {
    const { context, page, errors } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.injected = "script"';
      document.body.append(script);
      const image = document.createElement('div');
      image.innerHTML = '<img src="x" onerror="window.injected = \'handler\'">';
      document.body.append(image);
    });
    await page.waitForFunction(() => window.recorded.violations.includes('script-src-attr'),
      null, { timeout: 5000 });
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.ok((await page.evaluate(() => window.recorded.violations)).includes('script-src-elem'));

    // A <base> would send every relative address elsewhere, and a form's
    // submission would leave the page: both are refused.
    const baseBefore = await page.evaluate(() => document.baseURI);
    await page.evaluate(() => {
      const base = document.createElement('base');
      base.href = 'https://example.invalid/';
      document.head.prepend(base);
      const form = document.createElement('form');
      form.action = 'https://example.invalid/take';
      form.method = 'post';
      document.body.append(form);
      form.submit();
    });
    await page.waitForFunction(() => ['base-uri', 'form-action'].every(d =>
      window.recorded.violations.includes(d)), null, { timeout: 5000 });
    assert.equal(await page.evaluate(() => document.baseURI), baseBefore);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // A title is text wherever the page shows it: a <base> in one stays words
  // in the table, and the page's addresses stay its own.
  test('a <base> in a label title is only text', async () => {
    const { context, page, errors } = await openWith({ viewport: { width: 1024, height: 720 } });
    await waitForText(page, title.rows);
    const baseBefore = await page.evaluate(() => document.baseURI);
    const injected = '<base href="https://example.invalid/"><img src=x onerror="window.injected=1">';
    await page.getByRole('button', { name: 'Tape labels' }).click();
    await page.getByLabel('Label list').fill(`0,"${injected.replaceAll('"', '""')}"\n`);
    await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
    assert.equal(await page.locator('#labels-table td').last().textContent(), injected);
    assert.equal(await page.locator('base, #labels-table img').count(), 0);
    assert.equal(await page.evaluate(() => document.baseURI), baseBefore);
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.deepEqual(await page.evaluate(() => window.recorded.violations), []);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// The command line's chapter file for the same input.
const chaptersProgram = process.env.QUILLMERE_PROGRAM || 'build/quillmere';
function commandLineFile(options, list) {
  const args = ['-t', options.tape, '-s', options.speed, '--capture-start', options.start || '0',
    '--format', options.format, '--chapters', '-'];
  if (options.hour) args.push('-H', options.hour);
  if (options.offset) args.push(`--offset=${options.offset}`);
  if (options.duration) args.push('--duration', options.duration);
  if (options.join) args.push('--join-equal');
  return execFileSync(chaptersProgram, args, { input: list, stdio: ['pipe', 'pipe', 'pipe'] });
}

// The command line's refusal of the same input: its words after the line.
function commandLineRefusal(options, list) {
  try {
    commandLineFile(options, list);
  } catch (error) {
    return error.stderr.toString().split('\n')[0].replace(/^quillmere: standard input, /, '');
  }
  return '(taken)';
}

const tapeValues = { 'T-60': '1', 'T-120': '2', another: '0' };
const speedValues = { SP: '1', LP: '2', SLP: '3' };

async function openLabels(page) {
  const toggle = page.getByRole('button', { name: 'Tape labels' });
  await toggle.click();
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  await page.getByRole('region', { name: /Tape labels/ }).waitFor({ state: 'visible' });
}

// The form's fields typed with real keys; the list pasted with Ctrl+V.
async function fillLabels(page, options, list) {
  await page.getByLabel('Tape type').selectOption(tapeValues[options.tape]);
  await page.getByLabel('Speed', { exact: true }).selectOption(speedValues[options.speed]);
  const fields = [['Known points', options.points || ''], ['Capture start', options.start || '0'],
    ['Speed changes', options.changes || ''], ['Offset', options.offset || ''],
    ['Duration', options.duration || '']];
  if (options.length) fields.push(['Tape length', options.length]);
  for (const [label, text] of fields) {
    await page.getByLabel(label).fill('');
    await page.getByLabel(label).focus();
    await page.keyboard.type(text);
  }
  await page.getByLabel('Join labels of the same time').setChecked(Boolean(options.join));
  await page.getByLabel('Format').selectOption(options.format);
  await page.getByLabel('Label list').fill('');
  await page.getByLabel('Label list').focus();
  await page.evaluate(text => navigator.clipboard.writeText(text), list);
  await page.keyboard.press('Control+V');
}

async function saveLabels(page) {
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'Save the chapter file' }).click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

const saidText = page => page.locator('#labels-said').innerText();

// Waits for the table of `count` chapters; a refusal instead fails at once, saying it.
async function waitForChapters(page, count, where) {
  await page.waitForFunction(n => document.querySelectorAll('#labels-table tbody tr').length === n &&
      !document.getElementById('labels-table').hidden ||
      /^(Label list|Known point|Capture start|Offset|Duration|Format|Tape length|Speed)/.test(
        document.getElementById('labels-said').textContent), count, { timeout: 5000 });
  assert.equal(await page.locator('#labels-table tbody tr').count(), count,
    `${where}: ${await saidText(page)}`);
}

// The hour the page used: the table value, or the one it fitted to the points.
async function hourUsed(page) {
  const said = await saidText(page);
  const fitted = said.match(/^One-hour reading (\d+), fitted/);
  return fitted ? fitted[1] : undefined;
}

describe('the tape labels view', () => {
  test('a pasted list saved byte for byte as the command line writes it', async () => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 720 },
      acceptDownloads: true });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await context.addInitScript(recorder);
    const page = await context.newPage();
    const requests = [];
    const errors = [];
    page.on('request', request => requests.push(request.url()));
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(pageUrl);
    await waitForText(page, title.rows);
    await openLabels(page);

    const specials = 'Ünïcødé 日本語 ; # = \\ & < > "quoted" -- --> , end';
    const cases = [
      { options: { tape: 'T-120', speed: 'SP', format: 'ffmetadata' },
        list: 'reading,title\n0,Start\n1000,"News, late"\n3300,Film\n', file: 'chapters.ffmetadata',
        count: 3 },
      { options: { tape: 'T-120', speed: 'SP', format: 'mkv', start: '250',
        points: '1000=0:12:20 3300=0:55:40 5000=1:41:30' },
      list: `300\tOpening\n1000,"${specials.replaceAll('"', '""')}"\n5000,Close\n`, file: 'chapters.xml',
      hour: '3479', count: 3 },
      { options: { tape: 'T-60', speed: 'SLP', format: 'vtt', points: '900=0:50' },
        list: '0,Één\n900,"Two\nlines"\n', file: 'chapters.vtt', count: 2 },
      { options: { tape: 'T-60', speed: 'LP', format: 'text' }, list: '10,A\n2000,B\n',
        file: 'chapters.txt', count: 2 },
      { options: { tape: 'T-120', speed: 'SLP', format: 'csv', start: '40' },
        list: `40\t${specials.replaceAll('"', '')}\n`, file: 'chapters.csv', count: 1 },
      // A capture begun inside the second programme, 5.25 s early, and
      // shorter than the tape; the labels outside it are noted.
      { options: { tape: 'T-120', speed: 'SP', format: 'ffmetadata', start: '500', offset: '0:05.250',
        duration: '3000.016000' },
      list: '# labels\n0,Intro\n300,News\n1000,Film\n4000,Late\n', file: 'chapters.ffmetadata',
      count: 2, notes: /^Label list, line 2: reading 0, "Intro", is left out.*line 5: reading 4000/ },
      // Begun late, and a pair in one block of the model joined.
      { options: { tape: 'T-120', speed: 'SP', format: 'ogm', offset: '-2', join: true },
        list: '10,Intro\n1231,Reception\n1233,First dance\n2000,Out\n', file: 'chapters-ogm.txt',
        count: 3, title: 'Reception / First dance' },
    ];
    for (const c of cases) {
      await fillLabels(page, c.options, c.list);
      const where = `${c.options.format} from ${JSON.stringify(c.list)}`;
      await waitForChapters(page, c.count, where);
      const hour = await hourUsed(page);
      if (c.hour) assert.equal(hour, c.hour, where);
      assert.equal(hour !== undefined, Boolean(c.options.points), where);
      const saved = await saveLabels(page);
      assert.equal(saved.name, c.file, where);
      assert.ok(saved.bytes.equals(commandLineFile({ ...c.options, hour }, c.list)), where);
      const rows = await page.locator('#labels-table tbody tr').evaluateAll(trs =>
        trs.map(tr => [...tr.cells].map(td => td.textContent)));
      assert.ok(rows.every(row => /^\d:\d\d:\d\d\.\d{3}$/.test(row[1])), where);
      if (c.title) assert.equal(rows[1][3], c.title, where);
      if (c.notes) assert.match(await page.locator('#labels-note').innerText(), c.notes, where);
    }

    // Equal times and a time on line 1 are refused in the command line's words.
    for (const [options, list] of [
      [{ tape: 'T-120', speed: 'SP', format: 'vtt' }, '1231,Reception\n1233,First dance\n'],
      [{ tape: 'T-60', speed: 'SP', format: 'vtt' }, '0,A\n500,B\n500,C\n'],
      [{ tape: 'T-60', speed: 'SP', format: 'vtt' }, '0:00,Intro\n5,B\n'],
      [{ tape: 'T-60', speed: 'SP', format: 'vtt' }, '1230 Reception\n'],
    ]) {
      await fillLabels(page, options, list);
      await page.waitForFunction(() => /^Label list, line/.test(
        document.getElementById('labels-said').textContent), null, { timeout: 5000 });
      assert.equal(await saidText(page), `Label list, ${commandLineRefusal(options, list)}`, list);
      assert.equal(await page.getByRole('button', { name: 'Save the chapter file' }).isDisabled(),
        true, list);
    }

    // A refused list says where, and offers nothing to save.
    await fillLabels(page, { tape: 'T-60', speed: 'SP', format: 'csv' }, '10,A\n5,B\n');
    await page.waitForFunction(() => /line 2/.test(document.getElementById('labels-said').textContent));
    assert.match(await saidText(page), /^Label list, line 2: reading 5 comes before/);
    assert.equal(await page.getByRole('button', { name: 'Save the chapter file' }).isDisabled(), true);
    assert.equal(await page.locator('#labels-table').isVisible(), false);

    // Nothing left the machine, nothing was stored, and the policy held.
    assert.deepEqual(requests.filter(url => !url.startsWith('blob:')), [pageUrl], 'requests');
    assert.deepEqual((await page.evaluate(() => window.recorded)).violations, [], 'content policy');
    assert.equal(await page.evaluate(() => document.cookie + localStorage.length), '0');
    assert.deepEqual(errors, [], 'errors');
    await context.close();
  });

  // Another tape, fitted from known points, and a tape whose speed changed:
  // the same fields given to the command line write the same bytes. A
  // picture of the view with a fitted T-180 goes to the test's output.
  test('a fitted T-180 and a two-speed T-120 saved as the command line writes them', async () => {
    const context = await browser.newContext({ viewport: { width: 1366, height: 900 },
      acceptDownloads: true });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(pageUrl);
    await waitForText(page, title.rows);
    await openLabels(page);
    assert.equal(await page.getByLabel('Tape length').isVisible(), false);
    const k = points => points.flatMap(p => ['-k', p]);
    const t180 = ['1200=0:15:40', '4000=1:07:05', '7100=2:24:50'];
    const twoSpeeds = ['1000=0:12:20.250', '2500=0:44:10', '4000=1:56:30.500'];
    const e240 = ['1000=0:30:00', '3000=1:35:00', '5000=2:45:00'];
    const cases = [
      { options: { tape: 'another', length: 'T-180', speed: 'SP', format: 'ffmetadata',
        points: t180.join(' ') },
      args: ['-t', 'T-180', '-s', 'SP', ...k(t180), '--format', 'ffmetadata'],
      list: 'reading,title\n1200,Morning\n4000,"News, late"\n7100,Film\n9900,Past the label\n',
      count: 4, said: /^Fitted a curve to 3 known points, t = a C \+ b C\^2 with a = 0\.717062456 s/,
      note: /Reading 9900 lies past the tape's nominal length, 180 minutes/, picture: true },
      { options: { tape: 'T-120', speed: 'SP', changes: '2890=EP', format: 'vtt', start: '100' },
        args: ['-t', 'T-120', '-s', 'SP', '--then', '2890=EP', '--capture-start', '100',
          '--format', 'vtt'],
        list: '100,Start\n2890,Late show\n5000,Film\n', count: 3,
        said: /^One-hour reading: the table value/ },
      { options: { tape: 'T-120', speed: 'SP', changes: '2890=EP', format: 'mkv',
        points: twoSpeeds.join(' ') },
      args: ['-t', 'T-120', '-s', 'SP', '--then', '2890=EP', ...k(twoSpeeds), '--format', 'mkv'],
      list: '1000,A\n2890,B\n4000,C\n', count: 3, said: /^One-hour reading \d+, fitted to 3/ },
      { options: { tape: 'another', length: 'e-240', speed: 'LP', changes: '6000=SP',
        format: 'csv', points: e240.join(' ') },
      args: ['-t', 'e-240', '-s', 'LP', '--then', '6000=SP', ...k(e240), '--format', 'csv'],
      list: '1000,A\n5000,B\n8000,C\n', count: 3, said: /^Fitted a curve/ },
    ];
    for (const c of cases) {
      await fillLabels(page, c.options, c.list);
      const where = c.args.join(' ');
      await waitForChapters(page, c.count, where);
      assert.match(await saidText(page), c.said, where);
      if (c.note) assert.match(await page.locator('#labels-note').innerText(), c.note, where);
      const saved = await saveLabels(page);
      const want = execFileSync(chaptersProgram, [...c.args, '--chapters', '-'],
        { input: c.list, stdio: ['pipe', 'pipe', 'ignore'] });
      assert.ok(saved.bytes.equals(want), where);
      if (c.picture) {
        mkdirSync(screenshots, { recursive: true });
        await page.locator('#labels').screenshot({ path: `${screenshots}/labels-t180-1366x900.png` });
      }
    }
    // Refused fields name themselves, and nothing is offered to save.
    for (const [options, refusal] of [
      [{ tape: 'another', length: 'T-5', speed: 'SP', points: t180.join(' ') }, /^Tape length: /],
      [{ tape: 'another', length: 'E-180', speed: 'SLP', points: t180.join(' ') },
        /^Speed: an E- tape has SP and LP, no SLP/],
      [{ tape: 'T-120', speed: 'SP', changes: '2890=XP' }, /^Speed change "2890=XP": /],
      [{ tape: 'another', length: 'T-180', speed: 'SP' }, /^Known points: another tape needs/],
    ]) {
      await fillLabels(page, { format: 'csv', ...options }, '0,A\n');
      await page.waitForFunction(() => document.getElementById('labels-table').hidden);
      assert.match(await saidText(page), refusal, JSON.stringify(options));
      assert.equal(await page.getByRole('button', { name: 'Save the chapter file' }).isDisabled(),
        true);
    }
    assert.deepEqual(errors, [], 'errors');
    await context.close();
  });

  // A file opened or dropped is answered as its bytes are: a byte order
  // mark, CR LF line ends and a quoted CR LF come through as the command
  // line takes them.
  test('a CSV file opened or dropped on the list', async () => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 720 },
      acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(pageUrl);
    await waitForText(page, title.rows);
    await openLabels(page);
    const options = { tape: 'T-120', speed: 'LP', format: 'ffmetadata' };
    const bytes = Buffer.from('\ufeffreading,title\r\n100,"One\r\nand two"\r\n4000,Three\r\n');
    const want = commandLineFile(options, bytes);
    await page.getByLabel('Speed', { exact: true }).selectOption(speedValues[options.speed]);

    await page.getByLabel('Open a CSV file').setInputFiles({ name: 'labels.csv',
      mimeType: 'text/csv', buffer: bytes });
    await waitForChapters(page, 2, 'opened');
    assert.ok((await saveLabels(page)).bytes.equals(want), 'opened');

    await page.getByLabel('Label list').fill('');
    await page.waitForFunction(() => document.getElementById('labels-table').hidden);
    const drop = await page.evaluateHandle(data => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'labels.csv', { type: 'text/csv' }));
      return transfer;
    }, [...bytes]);
    await page.getByLabel('Label list').dispatchEvent('drop', { dataTransfer: drop });
    await waitForChapters(page, 2, 'dropped');
    assert.ok((await saveLabels(page)).bytes.equals(want), 'dropped');
    await context.close();
  });

  // Keys typed into the form stay out of the program, and the screen goes
  // on as before while the view is open, and after it is closed.
  test('the screen runs on beside the view, and does not move', async () => {
    const { context, page, errors } = await openWith({ viewport: { width: 1024, height: 720 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await waitForText(page, title.rows);
    const frameBefore = await page.locator('#frame').boundingBox();
    await openLabels(page);
    await fillLabels(page, { tape: 'T-60', speed: 'SP', format: 'vtt', points: '2110=60' },
      '0,A\n1000,B\n');
    await waitForChapters(page, 2, 'typed');
    await page.keyboard.press('Space');  // in the list, a blank
    await page.waitForTimeout(200);
    await page.evaluate(() => scrollTo(0, 0));
    await expectScreen(page, title, 'after typing in the form');
    assert.deepEqual(await page.locator('#frame').boundingBox(), frameBefore, 'the screen moved');

    const steps = ['', 'Space', '6 0 Enter', '2 Enter'];
    const want = expected(80, steps);
    await page.locator('#frame').focus();
    for (const [i, keys] of steps.entries()) {
      await press(page, keys);
      await waitForText(page, want.screens[i].rows);
    }
    await page.getByRole('button', { name: 'Tape labels' }).click();
    assert.equal(await page.locator('#labels').isVisible(), false);
    await page.locator('#frame').focus();
    await press(page, 'Enter 2 1 1 0 Enter');
    await page.evaluate(() => scrollTo(0, 0));
    await expectScreen(page, expected(80, ['Space 6 0 Enter 2 Enter Enter 2 1 1 0 Enter']).screens[0],
      'after the view was closed');
    assert.ok(await page.evaluate(() => window.watched.shift) < 0.02);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// The sizes the page is held to: phones upright and on their side, zoom as
// WCAG's reflow is tested, and the viewports that browsers leave in common
// laptop and tablet windows. A picture of each goes to the test's output.
const screenshots = process.env.QUILLMERE_SCREENSHOTS || 'screenshots';
const phone = (width, height) => ({ viewport: { width, height }, isMobile: true, hasTouch: true,
  deviceScaleFactor: 2 });
const namedSizes = {
  'phone-360x640': phone(360, 640),
  'phone-412x915': phone(412, 915),
  'phone-on-its-side-915x412': phone(915, 412),
  'zoom-200-640x400': { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
  'zoom-400-320x200': { viewport: { width: 320, height: 200 }, deviceScaleFactor: 4 },
  'laptop-1920x969': { viewport: { width: 1920, height: 969 } },
  'laptop-1366x657': { viewport: { width: 1366, height: 657 } },
  'laptop-1024x768': { viewport: { width: 1024, height: 768 } },
  'tablet-768x1024': { viewport: { width: 768, height: 1024 }, hasTouch: true },
};

// Each box in the window as it stands, unscrolled.
async function boxesInView(page, selectors) {
  return page.evaluate(list => list.filter(selector => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return !(r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 &&
      r.bottom <= innerHeight + 0.5 && r.width > 0);
  }), selectors);
}

const stateLine = page => page.locator('#state').innerText();
const largePrint = page => page.evaluate(() => ({
  prompt: document.getElementById('large-prompt').textContent,
  typed: document.getElementById('large-typed').hidden ? null :
    document.getElementById('large-typed').textContent,
  answer: document.getElementById('large-answer').textContent,
}));

describe('the page on every screen', () => {
  test('a picture at each size, the 80 columns cell for cell', async () => {
    mkdirSync(screenshots, { recursive: true });
    for (const [name, options] of Object.entries(namedSizes)) {
      const { context, page } = await openWith(options);
      await expectScreen(page, title, name);
      await (options.hasTouch ? page.locator('#screen').tap() : press(page, 'Space'));
      const steps = ['Space', '6 0 Enter 2 Enter Enter 2 1 1 0 Enter'];
      await press(page, steps[1]);
      await expectScreen(page, expected(80, steps).screens[1], name);
      await page.evaluate(() => scrollTo(0, 0));
      await page.screenshot({ path: `${screenshots}/${name}.png` });
      await context.close();
    }
  });

  // Upright phones: the 80 columns stay in view, small; under them the
  // prompt, what is typed and the last answer, readable, with the keypad,
  // all in view at once; the switches at most one scroll below.
  test('upright phones: large print under the screen, the keypad beside it in view', async () => {
    for (const name of ['phone-360x640', 'phone-412x915']) {
      const { context, page } = await openWith(namedSizes[name]);
      await waitForText(page, title.rows);
      assert.match(await stateLine(page), /press any key or tap the screen to start/i, name);
      assert.equal((await largePrint(page)).prompt.split('\n')[0], 'VHS Quillmere', name);
      await page.locator('#screen').tap();
      assert.doesNotMatch(await stateLine(page), /press any key/i, name);
      // Each step: keys tapped on the keypad, then what the large print says.
      const steps = [
        // Enter alone is refused, and the prompt asked again where it stood.
        ['Enter', 'Enter tape type (T-60, T-120, T-180) : T-', '', 'error - respecify'],
        ['1 8 0 Enter', 'Enter tape type (T-60, T-120, T-180) : T-', '', 'Only T-60 & T-120 available'],
        ['6 0', 'Enter tape type (T-60, T-120, T-180) : T-', '60', 'Only T-60 & T-120 available'],
        ['Enter', 'Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP :', '', ''],
        ['3 Enter', 'Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP :', '', 'Error - Respecify'],
        ['2 Enter', 'Default 1st Hour Counter is 2110 , Enter New Value or C/R', '', ''],
        ['Enter', 'Enter counter', '', 'Tape Type is T-60 Tape Speed is SP 1st Hour Counter is 2110'],
        ['2 1 1 0 Enter', 'Enter counter', '', 'Counter Value of 2110 is 60 minutes into the tape'],
        ['5 Backspace 9', 'Enter counter', '9', 'Counter Value of 2110 is 60 minutes into the tape'],
        ['9 9 Enter', 'Enter counter', '', 'Counter Value of 999 is 26 minutes into the tape'],
      ];
      let keys = 'Space';
      for (const [tapped, prompt, typed, answer] of steps) {
        await tap(page, tapped);
        keys += ` ${tapped}`;
        await waitForText(page, expected(80, [keys]).screens[0].rows);
        await page.waitForFunction(t => document.getElementById('large-typed').textContent === t,
          typed, { timeout: 5000 });
        assert.deepEqual(await largePrint(page), { prompt, typed, answer }, `${name}, after ${tapped}`);
        assert.deepEqual(await boxesInView(page, ['#frame', '#large', '#keypad']), [],
          `${name}, after ${tapped}: out of view`);
      }
      await expectScreen(page, expected(80, [keys]).screens[0], name);
      assert.equal(await page.evaluate(() => scrollY), 0, `${name}: a key tap scrolled`);
      const size = await page.locator('#large-prompt').evaluate(e => parseFloat(getComputedStyle(e).fontSize));
      assert.ok(size >= 16, `${name}: large print of ${size} px`);
      assert.deepEqual(await boxesInView(page, ['#frame', '#large', '#keypad']), [], `${name}: out of view`);
      assert.ok(await page.evaluate(() => document.getElementById('frame').getBoundingClientRect().width
        <= innerWidth), `${name}: the screen is wider than the window`);
      const switchesFoot = await page.locator('#controls').evaluate(e => e.getBoundingClientRect().bottom);
      assert.ok(switchesFoot <= 2 * namedSizes[name].viewport.height,
        `${name}: the switches end at ${switchesFoot} px`);

      // The end: the screen black, as the program leaves it; the large
      // print empty; a line beside the screen says how to start again.
      await tap(page, '0 Enter');
      await expectScreen(page, expected(80, [`${keys} 0 Enter`]).screens[0], `${name}, the end`);
      await expectEnded(page, true);
      assert.deepEqual(await largePrint(page), { prompt: '', typed: null, answer: '' }, `${name}, the end`);
      assert.match(await stateLine(page), /ended/, name);
      assert.deepEqual(await boxesInView(page, ['#ended']), [], `${name}: the end's line out of view`);
      await page.locator('#screen').tap();
      await expectEnded(page, false);
      assert.match(await stateLine(page), /press any key or tap the screen to start/i, name);
      await context.close();
    }
  });

  test('laptops and tablets: the screen, the keypad and the switches in view at once', async () => {
    for (const name of ['laptop-1920x969', 'laptop-1366x657', 'laptop-1024x768', 'tablet-768x1024']) {
      const { context, page } = await openWith(namedSizes[name]);
      await expectScreen(page, title, name);
      assert.deepEqual(await boxesInView(page, ['#frame', '#keypad', '#controls']), [], name);
      // The heading's line changes with the state, and its height does not.
      const frameAt = await page.locator('#frame').boundingBox();
      await press(page, 'Space 6 0 Enter 2 Enter Enter');
      await waitForText(page, expected(80, ['Space 6 0 Enter 2 Enter Enter']).screens[0].rows);
      assert.deepEqual(await page.locator('#frame').boundingBox(), frameAt, `${name}: the screen moved`);
      assert.deepEqual(await boxesInView(page, ['#frame', '#keypad', '#controls']), [], `${name}, running`);
      await context.close();
    }
    // A phone on its side shows all 25 rows in its first view.
    const { context, page } = await openWith(namedSizes['phone-on-its-side-915x412']);
    await expectScreen(page, title, 'on its side');
    assert.deepEqual(await boxesInView(page, ['#frame']), [], 'on its side');
    await context.close();
  });

  // The break by touch, as Ctrl+\ is by keyboard: a key of its own at a
  // prompt, which the field refuses with a tone; the end when it meets a
  // tone that waits.
  test('the Break key breaks, and the help says what that does', async () => {
    const { context, page } = await openWith(namedSizes['phone-412x915']);
    await waitForText(page, title.rows);
    await page.locator('#screen').tap();
    const breakKey = page.getByRole('button', { name: 'Break', exact: true });
    await breakKey.tap();
    const want = expected(80, ['Space Control+Backslash']);
    await expectScreen(page, want.screens[0], 'a break at the prompt');
    await page.waitForFunction(() => window.recorded.tones.length === 1, null, { timeout: 5000 });
    expectTones(await page.evaluate(() => window.recorded.tones), want.tones, 'a break at the prompt');
    await page.evaluate(() => {
      for (let i = 0; i < 40; ++i) {
        dispatchEvent(new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', bubbles: true }));
      }
    });
    await breakKey.tap();
    await page.waitForFunction(() => document.getElementById('screen').innerText.includes('*Break*'),
      null, { timeout: 5000 });
    await expectEnded(page, true);
    const help = await page.locator('#help').evaluate(e => e.textContent.replace(/\s+/g, ' '));
    for (const words of ['It silences a sounding tone at once.', 'It does not stop the program at once',
      'is refused with a tone at a question', 'only when it comes while a tone waits for the one before it to finish']) {
      assert.ok(help.includes(words), `the help lacks "${words}"`);
    }
    assert.ok(!help.includes('stops the program at once'));
    await context.close();
  });

  test('tape labels: titles whole at 360 px, beside the screen from 1280, back to it on closing', async () => {
    const titles = ['Weather', 'Documentary about wildlife', 'Film: "The Tape", part 1',
      'Nachrichtenmagazin am Abend', 'News at six'];
    const list = titles.map((t, i) => `${500 * i},"${t.replaceAll('"', '""')}"`).join('\n');
    for (const width of [360, 320]) {
      const { context, page } = await openWith({ viewport: { width, height: 640 }, hasTouch: true });
      await waitForText(page, title.rows);
      await page.getByRole('button', { name: 'Tape labels' }).tap();
      await page.getByLabel('Label list').fill(list);
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      const split = await page.locator('#labels-table tbody td:last-child').evaluateAll(cells =>
        cells.flatMap(cell => {
          const text = cell.firstChild;
          const broken = [];
          for (const word of text.data.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(text, word.index);
            range.setEnd(text, word.index + word[0].length);
            const tops = new Set([...range.getClientRects()].map(r => Math.round(r.top)));
            if (tops.size > 1) broken.push(word[0]);
          }
          return broken;
        }));
      assert.deepEqual(split, [], `${width} px: words split`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width);
      assert.equal(await page.getByRole('cell', { name: 'Weather' }).count(), 1, 'a cell still');
      await page.getByRole('button', { name: 'Tape labels' }).tap();
      assert.deepEqual(await boxesInView(page, ['#frame']), [], `${width} px: closed, the screen`);
      await context.close();
    }
    for (const name of ['laptop-1920x969', 'laptop-1366x657']) {
      const { context, page } = await openWith(namedSizes[name]);
      await waitForText(page, title.rows);
      await page.getByRole('button', { name: 'Tape labels' }).click();
      await page.locator('#labels').waitFor({ state: 'visible' });
      assert.equal(await page.evaluate(() => scrollY), 0, name);
      assert.deepEqual(await boxesInView(page, ['#frame', '#labels-title', '#labels-tape']), [], name);
      await context.close();
    }
    const { context, page } = await openWith(namedSizes['laptop-1024x768']);
    await waitForText(page, title.rows);
    await page.getByRole('button', { name: 'Tape labels' }).click();
    await page.getByLabel('Label list').fill(list);
    await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
    await page.getByRole('button', { name: 'Tape labels' }).click();
    assert.deepEqual(await boxesInView(page, ['#frame']), [], '1024 px: closed, the screen');
    await context.close();
  });

  // The 40 columns asked for: every cell on its background, the border
  // round it, and the focus ring outside the border.
  test('the 40-column form: cells, border, and the focus ring round the border', async () => {
    for (const width of [600, 360]) {
      const { context, page } = await openWith({ viewport: { width, height: 720 } }, '?columns=40');
      const forty = expected(40, ['', 'Space']);
      await expectScreen(page, forty.screens[0], `40 columns at ${width} px`);
      await page.keyboard.press('Tab');
      assert.equal((await focusedControl(page)).name, 'Quillmere screen');
      await press(page, 'Space');
      await expectScreen(page, forty.screens[1], `40 columns at ${width} px, focused`);
      const frame = await page.locator('#frame').boundingBox();
      const png = PNG.sync.read(await page.screenshot());
      const at = (x, y) => {
        const i = (Math.round(y) * png.width + Math.round(x)) * 4;
        return [png.data[i], png.data[i + 1], png.data[i + 2]];
      };
      const ring = [255, 255, 85];
      const y = frame.y + frame.height / 2;
      assert.deepEqual(at(frame.x - 3.5, y), ring, `${width} px: the ring left of the border`);
      assert.deepEqual(at(frame.x + frame.width + 2.5, y), ring, `${width} px: the ring right of it`);
      assert.deepEqual(at(frame.x + 1, y), palette[forty.screens[1].border], `${width} px: the border`);
      await context.close();
    }
  });

  // The title is in the page before the program runs, as the program draws
  // it: with the program held back, the first view is the title still. Keys
  // typed meanwhile are kept for the program, as a terminal keeps them.
  test('the title shown before the program runs is the program\'s', async () => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
    await context.addInitScript(() => {
      const instantiate = WebAssembly.instantiate;
      let release;
      const released = new Promise(resolve => { release = resolve; });
      window.releaseProgram = release;
      WebAssembly.instantiate = (...args) => released.then(() => instantiate(...args));
    });
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.waitForTimeout(300);
    await expectScreen(page, title, 'before the program runs');
    assert.equal(await page.locator('#large-prompt').textContent(),
      title.rows.map(r => r.trim()).filter(Boolean).join('\n'));
    await press(page, 'Space 6 0 Enter 2');
    await page.keyboard.press('Control+KeyR');  // the browser's, not kept
    await page.evaluate(() => window.releaseProgram());
    await expectScreen(page, expected(80, ['Space 6 0 Enter 2']).screens[0], 'keys typed ahead');
    await context.close();
  });
});
