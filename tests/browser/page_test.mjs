// The page in headless Chromium, against the headless host's screens for the same keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import { launch } from './browser.mjs';

const pageUrl = pathToFileURL(process.env.QUILLMERE_PAGE || 'build-web/quillmere.html').href;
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

// A fresh page at a window `width` CSS pixels wide.
async function open(width) {
  const context = await browser.newContext({ viewport: { width, height: 720 } });
  await context.addInitScript(recorder);
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', request => requests.push(request.url()));
  page.on('pageerror', error => errors.push(error.message));
  page.on('console', message => message.type() === 'error' && errors.push(message.text()));
  await page.goto(pageUrl);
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

async function expectPixels(page, screen, where) {
  const width = screen.rows[0].length;
  const png = PNG.sync.read(await page.screenshot());
  const at = (x, y) => {
    const i = (Math.round(y) * png.width + Math.round(x)) * 4;
    return [png.data[i], png.data[i + 1], png.data[i + 2]];
  };
  const box = await page.locator('#screen').boundingBox();
  const frame = await page.locator('#frame').boundingBox();
  const cellWidth = box.width / width;
  const cellHeight = box.height / 25;
  for (let r = 0; r < 25; ++r) {
    for (let c = 0; c < width; ++c) {
      const byte = parseInt(screen.attributes[r].slice(2 * c, 2 * c + 2), 16);
      // Near the cell's top left corner no character has ink.
      assert.deepEqual(at(box.x + c * cellWidth + 2, box.y + r * cellHeight + 2),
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

  test('a whole run at 40 columns on the keypad', async () => {
    const { context, page, requests, errors } = await open(600);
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
    assert.deepEqual(requests, [pageUrl], 'requests');
    assert.deepEqual(errors, [], 'errors');
    await context.close();
  });

  test('80 columns from a window 640 pixels wide, 40 below', async () => {
    for (const [window, columns] of [[640, 80], [639, 40]]) {
      const { context, page } = await open(window);
      await waitForText(page, expected(columns, ['']).screens[0].rows);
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

async function openWith(options) {
  const context = await browser.newContext(options);
  await context.addInitScript(recorder);
  await context.addInitScript(watcher);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(pageUrl);
  return { context, page, errors };
}

const logLines = page => page.evaluate(() =>
  [...document.querySelectorAll('#said p')].flatMap(p => p.textContent.split('\n')));

async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => (await axe.run(document)).violations
    .map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`));
}
const axeSource = readFileSync(new URL('node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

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
    const order = ['Quillmere screen', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
      'Backspace', 'Enter', 'Mute tones', 'Tape labels', 'How to use'];
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return { name: e.labels?.[0]?.textContent || e.getAttribute('aria-label') || e.textContent.trim(),
        ring: getComputedStyle(e).outlineStyle !== 'none' };
    });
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
    const fields = ['Tape type', 'Speed', 'Known points (optional)', 'Capture start', 'Label list',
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

  test('nothing moves while the page loads, at any size', async () => {
    for (const options of [{ viewport: { width: 1024, height: 720 } },
      { viewport: { width: 600, height: 720 } },
      { viewport: { width: 412, height: 823 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
      { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }]) {
      const { context, page } = await openWith(options);
      const columns = options.viewport.width >= 640 ? 80 : 40;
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
      const columns = width >= 640 ? 80 : 40;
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

  test('zoom makes the text larger, and every key can still be reached', async () => {
    const textSize = async page => parseFloat(await page.locator('#screen')
      .evaluate(e => getComputedStyle(e).fontSize));
    let before = 0;
    let formBefore = 0;
    for (const zoom of [1, 2, 4]) {
      const { context, page } = await openWith({
        viewport: { width: Math.round(1024 / zoom), height: Math.round(720 / zoom) },
        deviceScaleFactor: zoom });
      const columns = 1024 / zoom >= 640 ? 80 : 40;
      await waitForText(page, expected(columns, ['']).screens[0].rows);
      const size = await textSize(page) * zoom;
      assert.ok(size > before, `${zoom * 100} %: text ${size} device px after ${before}`);
      before = size;
      await press(page, 'Space');
      for (const button of await page.locator('#side button').all()) {
        await button.scrollIntoViewIfNeeded();
        const reached = await button.evaluate(b => {
          const r = b.getBoundingClientRect();
          return r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5 && r.left >= -0.5 &&
            r.top >= -0.5 && document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === b;
        });
        assert.ok(reached, `${zoom * 100} %: ${await button.innerText()} out of reach`);
      }
      await tap(page, '6 0 Enter');
      await waitForText(page, expected(columns, ['', 'Space', '6 0 Enter']).screens[2].rows);

      // The tape labels view's text grows with zoom too, and each of its
      // controls can be reached.
      await page.getByRole('button', { name: 'Tape labels' }).click();
      await page.getByLabel('Label list').fill('0,Start\n');
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      const formText = parseFloat(await page.getByLabel('Label list')
        .evaluate(e => getComputedStyle(e).fontSize)) * zoom;
      assert.ok(formText > formBefore, `${zoom * 100} %: the form's text ${formText} device px`);
      formBefore = formText;
      for (const control of await page.locator('#labels :is(input, select, textarea, button)').all()) {
        await control.scrollIntoViewIfNeeded();
        const reached = await control.evaluate(e => {
          const r = e.getBoundingClientRect();
          return r.right <= innerWidth + 0.5 && r.left >= -0.5 &&
            document.elementFromPoint(r.x + Math.min(r.width / 2, 20), r.y + r.height / 2) === e;
        });
        assert.ok(reached, `${zoom * 100} %: ${await control.evaluate(e => e.id)} out of reach`);
      }
      await context.close();
    }
  });

  // The program keeps its columns once started, and the screen keeps room for them.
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

  test('axe-core finds nothing on the title, the answer and the end', async () => {
    for (const width of [1024, 600]) {
      const columns = width >= 640 ? 80 : 40;
      const { context, page } = await openWith({ viewport: { width, height: 720 } });
      const steps = ['', 'Space 6 0 Enter 2 Enter Enter 2 1 1 0 Enter', '0 Enter'];
      const want = expected(columns, steps);
      for (const [i, keys] of steps.entries()) {
        await press(page, keys);
        await waitForText(page, want.screens[i].rows);
        assert.deepEqual(await axeViolations(page), [], `${columns} columns, after "${keys}"`);
      }
      // The tape labels view, with its table, then with a refusal.
      await page.getByRole('button', { name: 'Tape labels' }).click();
      await page.getByLabel('Label list').fill('0,Start\n1000,"News, late"\n');
      await page.locator('#labels-table').waitFor({ state: 'visible', timeout: 5000 });
      assert.deepEqual(await axeViolations(page), [], `${columns} columns, the tape labels view`);
      await page.getByLabel('Capture start').fill('x');
      await page.locator('#labels-table').waitFor({ state: 'hidden', timeout: 5000 });
      assert.deepEqual(await axeViolations(page), [], `${columns} columns, a refusal in the view`);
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
  return execFileSync(chaptersProgram, args, { input: list });
}

const tapeValues = { 'T-60': '1', 'T-120': '2' };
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
  await page.getByLabel('Speed').selectOption(speedValues[options.speed]);
  for (const [label, text] of [['Known points', options.points || ''],
    ['Capture start', options.start || '0']]) {
    await page.getByLabel(label).fill('');
    await page.getByLabel(label).focus();
    await page.keyboard.type(text);
  }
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
      /^(Label list|Known point|Capture start|Format)/.test(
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
    await page.getByLabel('Speed').selectOption(speedValues[options.speed]);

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
