// The page's side of the web host: the screen, keys, pastes, taps, tones and waits;
// and the tape labels view, whose answers the program's own code gives.
'use strict';

var quillmerePage = (function () {
  // The console's 16-colour text palette (the style sheet colours the cells).
  const palette = ['#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500',
    '#AAAAAA', '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55',
    '#FFFFFF'];
  const rows = 25;

  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  const endedNote = document.getElementById('ended');
  const keypad = document.getElementById('keypad');
  const muteSwitch = document.getElementById('mute');
  const said = document.getElementById('said');
  const stateLine = document.getElementById('state');
  const large = {
    prompt: document.getElementById('large-prompt'),
    typed: document.getElementById('large-typed'),
    answer: document.getElementById('large-answer'),
  };

  // 80 columns on every screen, as the program is written for; the 40 of a
  // narrow display only for whoever asks for them.
  const forty = new URLSearchParams(location.search).get('columns') === '40';
  document.documentElement.classList.toggle('forty', forty);

  let width = 0;
  let shown = [];        // each row's cells as last drawn, and the cursor column on it (0: none)
  let rowElements = [];
  // The print position, shown or not: where the program writes next.
  let printAt = { row: 1, column: 1 };

  function build(columns) {
    width = columns;
    // The style sheet guessed the width from the window; the program's choice
    // is final, even when the window changes later.
    document.documentElement.style.setProperty('--columns', columns);
    screen.replaceChildren();  // the title drawn before the program ran goes
    frame.classList.remove('pre');
    rowElements = [];
    shown = [];
    for (let r = 0; r < rows; ++r) {
      const row = document.createElement('div');
      screen.appendChild(row);
      rowElements.push(row);
      shown.push({ cells: null, cursor: 0 });
    }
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
    printAt = { row: cursorRow, column: cursorColumn };
    for (let r = 0; r < rows; ++r) {
      const row = cells.subarray(r * width, (r + 1) * width);
      const cursor = cursorVisible && cursorRow === r + 1 ? cursorColumn : 0;
      const before = shown[r];
      if (before.cells && before.cursor === cursor && before.cells.every((v, i) => v === row[i])) {
        continue;
      }
      shown[r] = { cells: Uint16Array.from(row), cursor };
      drawRow(r, row, cursor);
      changed.add(r);
      written.delete(r + 1);
      written.add(r + 1);
    }
  }

  // What a screen reader hears: whenever the program waits, each row that
  // changed since it last waited, in words, in a polite log. A row that only
  // grew or shrank at its end is a field being typed in, and the indicator
  // of a running conversion is gone before anyone could hear it.
  const changed = new Set();
  let heard = [];  // each row's words when the program last waited
  const wordsOf = r => shown[r].cells ?
    String.fromCharCode(...shown[r].cells.map(v => v & 255)).trim().replace(/\s+/g, ' ') : '';
  function say(lines) {
    if (!lines.length) return;
    const entry = document.createElement('p');
    entry.textContent = lines.join('\n');
    said.appendChild(entry);
    while (said.childElementCount > 20) said.firstElementChild.remove();
  }
  function sayChanges() {
    const lines = [];
    for (const r of [...changed].sort((a, b) => a - b)) {
      const now = wordsOf(r);
      const before = heard[r] || '';
      const typing = now !== before && before !== '' &&
          (now.startsWith(before) || before.startsWith(now));
      if (now && !typing && now !== 'W O R K I N G') lines.push(now);
    }
    changed.clear();
    heard = shown.map((_, r) => wordsOf(r));
    say(lines);
  }

  // The screen in large print. Whenever the program waits, the page looks
  // at where it will write: a print position after some text on a row is a
  // digit field just asked for, the row's text before it the prompt; its
  // echo leaves the position at the start of the row below, where typing
  // goes on. The last answer is the last row the program wrote, beside the
  // prompt, since the field before ended. Anywhere else (the title, an
  // end) the rows just written are shown whole.
  const written = new Set();  // rows changed since the program last waited, the latest last
  let field = null;           // { row, column } of the digit field asked for
  let waitedAt = '';          // the print position at the last wait
  let lastAnswer = '';
  const textOf = (r, from = 1, to = width) => shown[r - 1].cells ?
    String.fromCharCode(...shown[r - 1].cells.subarray(from - 1, to).map(v => v & 255))
      .trim().replace(/\s+/g, ' ') : '';
  function showLarge(prompt, typed, answer) {
    large.prompt.textContent = prompt;
    large.typed.hidden = typed === null;
    large.typed.textContent = typed || '';
    large.answer.textContent = answer;
  }
  function showLargeLines(rows) {
    showLarge(rows.map(r => textOf(r)).filter(Boolean).join('\n'), null, '');
  }
  function followField() {
    const at = `${printAt.row}:${printAt.column}`;
    const rows = [...written];
    written.clear();
    // A prompt written again where it stood (after a refused answer) is a
    // new field too: the message refusing it is a row of its own.
    const others = rows.filter(r => r !== printAt.row);
    const typingOn = field && (at === waitedAt || (printAt.column === 1 && printAt.row === field.row + 1));
    if (printAt.column > 1 && (at !== waitedAt || others.length)) {
      // The first question of a run answers nothing yet.
      const answers = field ? others.filter(r => textOf(r) && textOf(r) !== 'W O R K I N G') : [];
      field = { row: printAt.row, column: printAt.column };
      lastAnswer = answers.length ? textOf(answers.at(-1)) : '';
    } else if (!typingOn) {
      field = null;
      if (rows.length) showLargeLines(rows.sort((a, b) => a - b));
    }
    waitedAt = at;
    if (field) showLarge(textOf(field.row, 1, field.column - 1), textOf(field.row, field.column), lastAnswer);
  }

  // What the header says: how to begin, how to go on, how to begin again.
  const states = {
    title: 'Press any key or tap the screen to start.',
    running: 'Type digits and Enter, on the keyboard or the keypad.',
    ended: 'The program has ended: a key or a tap on the screen starts it again.',
  };
  function setState(state) {
    if (stateLine.textContent !== states[state]) stateLine.textContent = states[state];
  }

  // Waits: a promise that a key, a tap or a timer resolves; nothing polls.
  let wakeUp = null;
  let early = [];  // keys that came before the program ran
  function wait(milliseconds) {
    followField();
    sayChanges();
    if (early.length) {  // the program's first wait: it takes keys now
      const keys = early;
      early = [];
      queueMicrotask(() => keys.forEach(sendKey));
    }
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

  // Tones, unless muted (until the page is reloaded: nothing is stored). The audio is unlocked by the first key press or tap, as browsers
  // require; a tone before that is not heard, and never sounds later.
  let muted = false;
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
    if (!audio || muted) return;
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
  // Until the program takes its first key it shows the title, where any key
  // goes on: there a tap on the screen is a key too.
  let atTitle = true;
  // The title is on the page before the program runs: keys typed (and taps
  // on the screen) before it starts are kept for it, as a terminal keeps
  // keys typed ahead, but for those that may be the browser's; its first
  // wait takes them (`early`, declared with the waits).
  function sendKey(event) {
    if (!ready) {
      const plain = !event.ctrlKey && !event.altKey && !event.metaKey &&
          (event.key.length === 1 || event.key === 'Enter' || event.key === 'Backspace');
      if (plain) {
        early.push({ key: event.key, code: event.code, shiftKey: event.shiftKey });
      }
      return plain;
    }
    put(event.key, event.code);
    const flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.metaKey ? 8 : 0) |
        (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0) |
        (getSelection().isCollapsed ? 0 : 32);
    const taken = Module._quillmere_key(flags) !== 0;
    if (taken) {
      atTitle = false;
      setState('running');
      wake();
    }
    return taken;
  }

  // Keys are the program's wherever the focus is, but for what the page's
  // own controls need: all keys in a text field, Enter and Space on a button
  // (and the keypad's own keys, which it handles before this).
  function forProgram(event) {
    const control = event.target.closest ? event.target : document.body;
    if (control.closest('input, textarea, select, [contenteditable]')) return false;
    return !((event.key === 'Enter' || event.key === ' ') && control.closest('button, summary, a'));
  }

  addEventListener('keydown', event => {
    unlock();
    if (event.defaultPrevented || event.isComposing || !forProgram(event)) return;
    if (sendKey(event)) {
      event.preventDefault();
    } else if (event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey &&
               (event.key === 'a' || event.key === 'A' || event.code === 'KeyA')) {
      event.preventDefault();  // select all: the screen's text, not the whole page
      getSelection().selectAllChildren(screen);
    }
  });

  addEventListener('paste', event => {
    if (event.target.closest && event.target.closest('input, textarea, [contenteditable]')) return;
    event.preventDefault();
    if (!ready) return;
    const characters = Array.from(event.clipboardData.getData('text'));
    for (let at = 0; at < characters.length || at === 0; at += 200) {
      put(characters.slice(at, at + 200).join(''));
      Module._quillmere_paste(at + 200 >= characters.length ? 1 : 0);
    }
    if (characters.length) {
      atTitle = false;
      setState('running');
    }
    wake();
  });

  addEventListener('pointerdown', unlock);
  frame.addEventListener('pointerdown', () => {
    if (atTitle) {
      sendKey({ key: ' ', code: 'Space' });
      return;
    }
    if (!ready) return;
    Module._quillmere_tap();
    wake();
  });

  // A press by pointer or touch on a key or a switch leaves the focus where
  // it was, and takes it from another button, so that typing, Enter
  // included, goes on reaching the screen; by keyboard a focused switch
  // still takes its Enter and Space.
  for (const button of document.querySelectorAll('#side button')) {
    button.addEventListener('pointerdown', event => event.preventDefault());
    button.addEventListener('click', event => {
      if (event.detail === 0) return;
      const focused = document.activeElement;
      if (focused && focused !== frame && focused.matches('button, summary, a')) {
        frame.focus({ preventScroll: true });
      }
    });
  }

  // The keypad sends the keys it shows. It is one Tab stop, and its keys are
  // a grid of three columns to move in: the arrows, Home and End in a row,
  // Ctrl+Home and Ctrl+End to the first and last key.
  const keypadKeys = [...keypad.querySelectorAll('button')];
  for (const button of keypadKeys) {
    const key = button.dataset.key || button.textContent;
    const code = /^[0-9]$/.test(key) ? `Digit${key}` : key;
    button.addEventListener('click', () => sendKey({ key, code }));
  }
  keypad.addEventListener('keydown', event => {
    const at = keypadKeys.indexOf(event.target);
    if (at < 0 || event.altKey || event.metaKey || event.shiftKey) return;
    const row = Math.floor(at / 3);
    const column = at % 3;
    const last = keypadKeys.length - 1;
    const moves = {
      ArrowLeft: column > 0 ? at - 1 : at,
      ArrowRight: column < 2 ? at + 1 : at,
      ArrowUp: row > 0 ? at - 3 : at,
      ArrowDown: at + 3 <= last ? at + 3 : at,
      Home: event.ctrlKey ? 0 : row * 3,
      End: event.ctrlKey ? last : Math.min(row * 3 + 2, last),
    };
    if (!(event.key in moves) || (event.ctrlKey && !['Home', 'End'].includes(event.key))) return;
    event.preventDefault();
    for (const button of keypadKeys) button.tabIndex = -1;
    keypadKeys[moves[event.key]].tabIndex = 0;
    keypadKeys[moves[event.key]].focus();
  });

  // The break key, for touch: what Ctrl+\ does.
  document.getElementById('break').addEventListener('click',
    () => sendKey({ key: '\\', code: 'Backslash', ctrlKey: true }));

  muteSwitch.addEventListener('click', () => {
    muted = !muted;
    muteSwitch.setAttribute('aria-pressed', String(muted));
    if (muted) stopTone();
  });

  // The tape labels view. Its answer comes whole from the program's code on
  // every change; the page only carries the fields in and shows what comes
  // back, and the file is saved from memory, as it came.
  const labels = {
    view: document.getElementById('labels'),
    toggle: document.getElementById('labels-switch'),
    form: document.getElementById('labels-form'),
    tape: document.getElementById('labels-tape'),
    lengthField: document.getElementById('labels-length-field'),
    length: document.getElementById('labels-length'),
    changes: document.getElementById('labels-changes'),
    speed: document.getElementById('labels-speed'),
    points: document.getElementById('labels-points'),
    start: document.getElementById('labels-start'),
    offset: document.getElementById('labels-offset'),
    duration: document.getElementById('labels-duration'),
    join: document.getElementById('labels-join'),
    list: document.getElementById('labels-list'),
    file: document.getElementById('labels-file'),
    format: document.getElementById('labels-format'),
    said: document.getElementById('labels-said'),
    note: document.getElementById('labels-note'),
    table: document.getElementById('labels-table'),
    save: document.getElementById('labels-save'),
  };
  let listBytes = null;  // an opened or dropped file's bytes, until the list is edited
  let saved = null;      // the file as last answered: { name, type, bytes }
  const decoder = new TextDecoder();

  function answerLabels() {
    if (!ready) return;
    const list = listBytes || encoder.encode(labels.list.value);
    if (!listBytes && !labels.list.value.trim()) {  // nothing to answer yet
      labels.said.textContent = '';
      labels.note.textContent = '';
      labels.table.hidden = true;
      labels.save.disabled = true;
      saved = null;
      return;
    }
    const tapeHead = `${labels.length.value}\0${labels.changes.value}\0`;
    const head = encoder.encode(tapeHead +
        `${labels.points.value}\0${labels.start.value}\0${labels.offset.value}\0` +
        `${labels.duration.value}\0${labels.join.checked ? 1 : 0}\0${labels.format.value}\0`);
    const at = Module._quillmere_view_fields(head.length + list.length);
    saved = null;
    labels.save.disabled = true;
    labels.table.hidden = true;
    labels.note.textContent = '';
    if (!at) {
      labels.said.textContent = 'The label list is too long for the page.';
      return;
    }
    Module.HEAPU8.set(head, at);
    Module.HEAPU8.set(list, at + head.length);
    const size = Module._quillmere_chapters(Number(labels.tape.value), Number(labels.speed.value));
    const answer = Module._quillmere_view_answer();
    const bytes = Module.HEAPU8.slice(answer, answer + Math.max(size, 0));
    const parts = [];
    let from = 0;
    while (parts.length < 8) {
      const to = bytes.indexOf(0x1e, from);
      parts.push(decoder.decode(bytes.subarray(from, to)));
      from = to + 1;
    }
    const [refusal, hour, resolution, name, type, rows, notes, pastTheEnd] = parts;
    if (refusal) {
      labels.said.textContent = refusal;
      return;
    }
    const chapters = rows.split('\x1d').map(row => row.split('\x1f'));
    labels.said.textContent = `${hour} ${chapters.length} ` +
        (chapters.length === 1 ? 'chapter.' : 'chapters.');
    labels.note.textContent = (notes ? notes.split('\x1d').join('. ') + '. ' : '') +
        `The ${resolution}.` + (pastTheEnd &&
        ` ${pastTheEnd[0].toUpperCase()}${pastTheEnd.slice(1)}: real tapes run a few minutes past their label.`);
    // Roles said outright: on a narrow page the table is laid out as a grid,
    // which would otherwise cost it its rows and cells for screen readers.
    labels.table.tBodies[0].replaceChildren(...chapters.map(cells => {
      const tr = document.createElement('tr');
      tr.setAttribute('role', 'row');
      for (const text of cells) {
        const td = tr.appendChild(document.createElement('td'));
        td.setAttribute('role', 'cell');
        td.textContent = text;
      }
      return tr;
    }));
    labels.table.hidden = false;
    saved = { name, type, bytes: bytes.subarray(from) };
    labels.save.disabled = false;
  }

  function takeFile(file) {
    if (!file) return;
    file.arrayBuffer().then(buffer => {
      listBytes = new Uint8Array(buffer);
      labels.list.value = decoder.decode(listBytes);
      answerLabels();
    });
  }

  // Where the window is wide enough the view opens beside the screen, and
  // nothing scrolls; elsewhere below it, scrolled to, and closing it comes
  // back to the screen.
  const besideScreen = matchMedia('(min-width: 1280px)');
  labels.toggle.addEventListener('click', () => {
    const open = labels.view.hidden;
    labels.view.hidden = !open;
    document.documentElement.classList.toggle('labels-open', open);
    labels.toggle.setAttribute('aria-expanded', String(open));
    if (besideScreen.matches) return;
    if (open) {
      labels.view.scrollIntoView({ block: 'start' });
    } else {
      frame.scrollIntoView({ block: 'nearest' });
    }
  });
  labels.form.addEventListener('submit', event => event.preventDefault());
  // Another tape's length is asked for only when another tape is chosen.
  const showLength = () => { labels.lengthField.hidden = labels.tape.value !== '0'; };
  showLength();  // a reload may keep the choice
  labels.tape.addEventListener('change', showLength);
  labels.form.addEventListener('input', event => {
    if (event.target === labels.list) listBytes = null;
    if (event.target !== labels.file) answerLabels();
  });
  labels.file.addEventListener('change', () => takeFile(labels.file.files[0]));
  labels.list.addEventListener('dragover', event => event.preventDefault());
  labels.list.addEventListener('drop', event => {
    if (!event.dataTransfer.files.length) return;
    event.preventDefault();
    takeFile(event.dataTransfer.files[0]);
  });
  labels.save.addEventListener('click', () => {
    if (!saved) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([saved.bytes], { type: saved.type }));
    link.download = saved.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });

  function ended(flag) {
    endedNote.hidden = !flag;
    if (flag) {
      field = null;
      waitedAt = '';
      showLargeLines([...written].sort((a, b) => a - b));
      written.clear();
      setState('ended');
      sayChanges();
      say([endedNote.textContent]);
    } else {
      atTitle = true;
      setState('title');
    }
  }

  return {
    columns: () => (forty ? 40 : 80),
    show, wait, startTone, stopTone, ended,
    started() {
      ready = true;
      answerLabels();
    },
  };
})();

var Module = {
  onRuntimeInitialized: () => quillmerePage.started(),
  print: () => {},
  printErr: text => console.error(text),
};

// The program starts once the page has been drawn, with its title screen:
// its WebAssembly, kept deflated in the page, is inflated and compiled
// after the first frame rather than before it. (A hidden page draws no
// frames: a timer starts it there.)
(function () {
  let started = false;
  function start() {
    if (started) return;
    started = true;
    const packed = Uint8Array.fromBase64 ? Uint8Array.fromBase64(quillmereWasm) :
      Uint8Array.from(atob(quillmereWasm), c => c.charCodeAt(0));
    const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    new Response(inflated).arrayBuffer().then(binary => {
      Module.wasmBinary = new Uint8Array(binary);
      quillmereProgram(Module);
    });
  }
  requestAnimationFrame(() => setTimeout(start));
  setTimeout(start, 200);
})();
