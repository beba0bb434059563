// The page's side of the web host: the screen, keys, pastes, taps, tones and waits.
'use strict';

var quillmerePage = (function () {
  // The console's 16-colour text palette.
  const palette = ['#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500',
    '#AAAAAA', '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55',
    '#FFFFFF'];
  const rows = 25;
  const lineHeight = 1.25;  // of the font size, as in the style sheet

  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  const endedNote = document.getElementById('ended');
  const keypad = document.getElementById('keypad');

  const style = document.createElement('style');
  style.textContent = palette.map((colour, i) =>
    `#screen .f${i}{color:${colour}}` + (i < 8 ? `#screen .b${i}{background:${colour}}` : '')).join('');
  document.head.appendChild(style);

  let width = 0;
  let shown = [];        // each row's cells as last drawn, and the cursor column on it (0: none)
  let rowElements = [];

  function build(columns) {
    width = columns;
    screen.replaceChildren();
    rowElements = [];
    shown = [];
    for (let r = 0; r < rows; ++r) {
      const row = document.createElement('div');
      screen.appendChild(row);
      rowElements.push(row);
      shown.push({ cells: null, cursor: 0 });
    }
    fit();
  }

  // One span per run of cells with the same attribute; the cursor mark's
  // cell is a run of its own.
  function drawRow(r, cells, cursor) {
    const spans = [];
    let start = 0;
    for (let c = 1; c <= width; ++c) {
      const cut = c === width || (cells[c] >> 8) !== (cells[start] >> 8) ||
          c === cursor - 1 || c === cursor;
      if (!cut) continue;
      const attribute = cells[start] >> 8;
      const span = document.createElement('span');
      span.className = `f${attribute & 15} b${(attribute >> 4) & 7}` +
          (attribute & 128 ? ' k' : '') + (start === cursor - 1 ? ' c' : '');
      span.textContent = String.fromCharCode(...cells.subarray(start, c).map(v => v & 255));
      spans.push(span);
      start = c;
    }
    rowElements[r].replaceChildren(...spans);
  }

  function show(cells, columns, border, cursorVisible, cursorRow, cursorColumn) {
    if (columns !== width) build(columns);
    frame.style.background = palette[border & 15];
    for (let r = 0; r < rows; ++r) {
      const row = cells.subarray(r * width, (r + 1) * width);
      const cursor = cursorVisible && cursorRow === r + 1 ? cursorColumn : 0;
      const before = shown[r];
      if (before.cells && before.cursor === cursor && before.cells.every((v, i) => v === row[i])) {
        continue;
      }
      shown[r] = { cells: Uint16Array.from(row), cursor };
      drawRow(r, row, cursor);
    }
  }

  // The grid scales with the window and keeps its proportions.
  let advance = 0;  // a character's width, in ems
  function fit() {
    if (!width) return;
    if (!advance) {
      const probe = document.createElement('span');
      probe.style.cssText = 'position:absolute;visibility:hidden;font-size:100px';
      probe.textContent = 'M'.repeat(10);
      screen.appendChild(probe);
      advance = probe.getBoundingClientRect().width / 1000;
      probe.remove();
    }
    const padding = parseFloat(getComputedStyle(frame).paddingLeft);
    const below = keypad.offsetHeight + endedNote.offsetHeight + 40;
    const size = Math.min((innerWidth - 2 * padding) / (width * advance),
                          (innerHeight - 2 * padding - below) / (rows * lineHeight));
    screen.style.fontSize = `${Math.max(size, 4)}px`;
  }
  addEventListener('resize', fit);

  // Waits: a promise that a key, a tap or a timer resolves; nothing polls.
  let wakeUp = null;
  function wait(milliseconds) {
    return new Promise(resolve => {
      let timer = 0;
      wakeUp = () => {
        clearTimeout(timer);
        wakeUp = null;
        resolve();
      };
      if (milliseconds >= 0) timer = setTimeout(wakeUp, milliseconds);
    });
  }
  function wake() {
    if (wakeUp) wakeUp();
  }

  // Tones. The audio is unlocked by the first key press or tap, as browsers
  // require; a tone before that is not heard, and never sounds later.
  let audio = null;
  let output = null;
  let oscillator = null;
  let oscillatorEnds = 0;
  function unlock() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    output = audio.createGain();
    output.gain.value = 0.15;  // a square wave at full scale is harsh
    output.connect(audio.destination);
  }
  function stopTone() {
    if (oscillator && audio.currentTime < oscillatorEnds) oscillator.stop();
    oscillator = null;
  }
  function startTone(hertz, seconds) {
    stopTone();
    if (!audio) return;
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    oscillator.connect(output);
    const now = audio.currentTime;
    oscillatorEnds = now + seconds;
    oscillator.start(now);
    oscillator.stop(oscillatorEnds);
  }

  // Text for the program goes into its buffer as NUL-terminated UTF-8.
  const encoder = new TextEncoder();
  function put(...parts) {
    const buffer = Module.HEAPU8.subarray(Module._quillmere_text(), Module._quillmere_text() + 1024);
    let at = 0;
    for (const part of parts) {
      at += encoder.encodeInto(part, buffer.subarray(at, buffer.length - 1)).written;
      buffer[at++] = 0;
    }
  }

  let ready = false;
  function sendKey(event) {
    if (!ready) return false;
    put(event.key, event.code);
    const flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.metaKey ? 8 : 0) | (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    const taken = Module._quillmere_key(flags) !== 0;
    if (taken) wake();
    return taken;
  }

  addEventListener('keydown', event => {
    unlock();
    if (event.isComposing) return;
    if (sendKey(event)) event.preventDefault();
  });

  addEventListener('paste', event => {
    event.preventDefault();
    if (!ready) return;
    const characters = Array.from(event.clipboardData.getData('text'));
    for (let at = 0; at < characters.length || at === 0; at += 200) {
      put(characters.slice(at, at + 200).join(''));
      Module._quillmere_paste(at + 200 >= characters.length ? 1 : 0);
    }
    wake();
  });

  addEventListener('pointerdown', unlock);
  frame.addEventListener('pointerdown', () => {
    if (!ready) return;
    Module._quillmere_tap();
    wake();
  });

  // The keypad sends the keys it shows, and leaves the focus where it was.
  for (const button of keypad.querySelectorAll('button')) {
    const key = button.getAttribute('aria-label') || button.textContent;
    const code = /^[0-9]$/.test(key) ? `Digit${key}` : key;
    button.addEventListener('pointerdown', event => event.preventDefault());
    button.addEventListener('click', () => sendKey({ key, code }));
  }

  function ended(flag) {
    endedNote.hidden = !flag;
    fit();
  }

  return {
    width: () => innerWidth,
    show, wait, startTone, stopTone, ended,
    started() { ready = true; },
  };
})();

var Module = {
  wasmBinary: Uint8Array.from(atob(quillmereWasm), c => c.charCodeAt(0)),
  onRuntimeInitialized: () => quillmerePage.started(),
  print: () => {},
  printErr: text => console.error(text),
};
