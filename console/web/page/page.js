// The page around the program: it starts tintlab-os2 or tintlab-dos (?dos)
// with the arguments of the address's fragment, draws the screen model that
// the web console hands over on a canvas in the VGA font and palette, feeds
// the keyboard and the pointer to the program in its key model, keeps the
// address holding the colours being edited, and downloads a saved file.
'use strict';

(() => {
  const kColumns = 80;
  const kRows = 25;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kWidth = kColumns * kCellWidth;
  const kHeight = kRows * kCellHeight;
  // The VGA text mode's refresh, 70 Hz: text with bit 7 set blinks every 16
  // frames, the cursor every 8.
  const kCursorBlinkMs = (8 * 1000) / 70;

  const kPalette = [
    [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
    [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
    [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
    [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
  ];
  // As the canvas's bytes lie in a 32-bit word on a little-endian machine.
  const kPixels = kPalette.map(([r, g, b]) => ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0);

  // The key model's scan codes of the extended keys the page gives.
  const kScanCodes = {
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80, PageDown: 81,
    Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F7: 65, F8: 66, F9: 67, F10: 68,
  };
  const kKeyBytes = { Enter: 13, Backspace: 8, Escape: 27 };
  const kShiftTabScan = 15;
  // InputKind of the console: Key, Press, WheelUp, WheelDown.
  const kKey = 0;
  const kPress = 1;
  const kWheelUp = 2;
  const kWheelDown = 3;

  const dos = new URLSearchParams(location.search).has('dos');
  const programName = dos ? 'tintlab-dos' : 'tintlab-os2';

  const font = Uint8Array.from(atob(globalThis.tintlabFont), (c) => c.charCodeAt(0));
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(kWidth, kHeight);
  const pixels = new Uint32Array(image.data.buffer);
  const messages = document.getElementById('messages');
  const restart = document.getElementById('restart');
  const linkShown = document.getElementById('link');

  // What the page shows and what the tests and the benchmark read.
  const state = {
    program: programName,
    cells: new Uint8Array(kColumns * kRows * 2),
    cursor: { column: 1, row: 1, visible: false, first: 6, last: 7 },
    blinkShown: true,   // the phase of blinking text: shown or hidden
    cursorShown: true,  // the phase of the cursor
    frames: 0,          // frames drawn
    running: false,
    exitStatus: null,
    statement: '',
    downloads: [],      // {name, bytes} of each save
    // Each key's time from its event to its frame drawn on the canvas, and
    // to the animation frame that paints it (ms).
    keyToDraw: [],
    keyToFrame: [],
    firstFrameAt: null, // performance.now() of the first frame painted
  };
  globalThis.tintlab = state;

  function draw() {
    const cells = state.cells;
    for (let row = 0; row < kRows; ++row) {
      for (let column = 0; column < kColumns; ++column) {
        const at = (row * kColumns + column) * 2;
        const ch = cells[at];
        const attribute = cells[at + 1];
        const blinking = dos && (attribute & 0x80) !== 0;
        const background = kPixels[dos ? (attribute >> 4) & 7 : attribute >> 4];
        const foreground = blinking && !state.blinkShown ? background : kPixels[attribute & 15];
        // The ninth column repeats the eighth for the line-drawing characters.
        const ninth = ch >= 0xc0 && ch <= 0xdf;
        let pixel = row * kCellHeight * kWidth + column * kCellWidth;
        for (let y = 0; y < kCellHeight; ++y, pixel += kWidth) {
          const bits = font[ch * kCellHeight + y];
          for (let x = 0; x < 8; ++x) pixels[pixel + x] = bits & (0x80 >> x) ? foreground : background;
          pixels[pixel + 8] = ninth && bits & 1 ? foreground : background;
        }
      }
    }
    const { column, row, visible, first, last } = state.cursor;
    if (visible && state.cursorShown && column >= 1 && column <= kColumns && row >= 1 && row <= kRows) {
      // The shape's scan lines of an 8-line cell, each two pixel rows here.
      const attribute = cells[((row - 1) * kColumns + column - 1) * 2 + 1];
      const colour = kPixels[attribute & 15];
      const top = Math.max(0, Math.min(first, 7)) * 2;
      const bottom = Math.max(0, Math.min(last, 7)) * 2 + 1;
      for (let y = top; y <= bottom; ++y) {
        const pixel = ((row - 1) * kCellHeight + y) * kWidth + (column - 1) * kCellWidth;
        for (let x = 0; x < kCellWidth; ++x) pixels[pixel + x] = colour;
      }
    }
    context.putImageData(image, 0, 0);
    ++state.frames;
  }

  // Keys whose frame is still to be drawn, and then painted, by the time
  // of their event.
  let keysWaiting = [];
  let keysDrawn = [];
  function painted() {
    const now = performance.now();
    if (state.firstFrameAt === null) state.firstFrameAt = now;
    for (const at of keysDrawn) state.keyToFrame.push(now - at);
    keysDrawn = [];
  }

  function show(cells, column, row, visible, first, last) {
    state.cells.set(cells);
    Object.assign(state.cursor, { column, row, visible, first, last });
    state.cursorShown = true;
    draw();
    const drawn = performance.now();
    for (const at of keysWaiting) state.keyToDraw.push(drawn - at);
    keysDrawn.push(...keysWaiting);
    keysWaiting = [];
    requestAnimationFrame(painted);
  }

  // Blinking text and the cursor go on at the VGA rate.
  let ticks = 0;
  setInterval(() => {
    ++ticks;
    state.cursorShown = !state.cursorShown;
    if (ticks % 2 === 0) state.blinkShown = !state.blinkShown;
    if (state.cursor.visible || (dos && state.cells.some((b, i) => i % 2 === 1 && b & 0x80))) draw();
  }, kCursorBlinkMs);

  // The canvas as large as the window allows, in whole device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(kWidth, window.innerWidth - 24) * ratio;
    const height = Math.max(kHeight, window.innerHeight - 150) * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / kWidth, height / kHeight)));
    canvas.style.width = `${(kWidth * scale) / ratio}px`;
    canvas.style.height = `${(kHeight * scale) / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // Events for the program, packed as the web console reads them.
  let queue = [];
  let waiting = null;
  function push(kind, key, column = 0, row = 0) {
    if (!state.running) return;
    const packed = (kind << 24) | (key << 16) | (column << 8) | row;
    if (waiting) {
      const wake = waiting;
      waiting = null;
      wake(packed);
    } else {
      queue.push(packed);
    }
  }
  function nextInput() {
    if (queue.length > 0) return Promise.resolve(queue.shift());
    return new Promise((resolve) => { waiting = resolve; });
  }

  const encoder = new TextEncoder();
  canvas.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey) return;
    if (event.key === 'F6') {
      event.preventDefault();
      document.getElementById('copy-link').focus();
      return;
    }
    let bytes = null;
    if (event.key === 'Tab') {
      bytes = event.shiftKey ? [0, kShiftTabScan] : [9];
    } else if (event.key in kScanCodes) {
      bytes = [0, kScanCodes[event.key]];
    } else if (event.key in kKeyBytes) {
      bytes = [kKeyBytes[event.key]];
    } else if (event.ctrlKey) {
      if (/^[a-zA-Z]$/.test(event.key)) bytes = [event.key.toUpperCase().charCodeAt(0) - 64];
    } else if ([...event.key].length === 1) {
      // A character: its UTF-8 bytes, as a terminal in a UTF-8 locale gives them.
      bytes = [...encoder.encode(event.key)];
    }
    if (bytes === null) return;
    event.preventDefault();
    if (!state.running) return;
    keysWaiting.push(event.timeStamp);
    for (const byte of bytes) push(kKey, byte);
  });

  // A press of the first button on a cell, and each step of the wheel.
  canvas.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    canvas.focus();
    event.preventDefault();
    const box = canvas.getBoundingClientRect();
    const column = Math.floor(((event.clientX - box.left) * kColumns) / box.width) + 1;
    const row = Math.floor(((event.clientY - box.top) * kRows) / box.height) + 1;
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    keysWaiting.push(event.timeStamp);
    push(kPress, 0, column, row);
  });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (event.deltaY === 0) return;
    keysWaiting.push(event.timeStamp);
    push(event.deltaY < 0 ? kWheelUp : kWheelDown, 0);
  }, { passive: false });

  // The colours being edited: into the address, without loading it again.
  function shareAddress() {
    const numbers = state.statement.split(' ').slice(1).join(',');
    return `${location.pathname}${dos ? '?dos' : ''}#${numbers}`;
  }
  function noteColours(statement) {
    state.statement = statement;
    history.replaceState(null, '', shareAddress());
    linkShown.value = '';
  }
  document.getElementById('copy-link').addEventListener('click', async () => {
    if (state.statement) history.replaceState(null, '', shareAddress());
    const link = location.href;
    try {
      await navigator.clipboard.writeText(link);
      linkShown.value = `Copied: ${link}`;
    } catch {
      linkShown.value = link;
    }
  });
  const programSwitch = document.getElementById('program-switch');
  programSwitch.textContent = dos ? 'The OS/2 program' : 'The DOS program';
  programSwitch.addEventListener('click', (event) => {
    event.preventDefault();
    location.href = `${location.pathname}${dos ? '' : '?dos'}${location.hash}`;
  });

  function download(name, bytes) {
    state.downloads.push({ name, bytes: Array.from(bytes) });
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = name;
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function bell() {
    canvas.classList.add('bell');
    setTimeout(() => canvas.classList.remove('bell'), 120);
  }

  function say(line) {
    messages.textContent += `${line}\n`;
  }

  // The command line from the fragment: its arguments separated by commas,
  // each percent-decoded as the address carries it.
  function argumentsOfAddress() {
    const fragment = location.hash.slice(1);
    if (fragment === '') return [];
    return fragment.split(',').map((part) => {
      try {
        return decodeURIComponent(part);
      } catch {
        return part;
      }
    });
  }

  // The program's code, compiled once, instantiated for each run.
  const compiled = WebAssembly.compileStreaming(fetch(`${programName}.wasm`));
  const factoryLoaded = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = `${programName}.js`;
    script.onload = resolve;
    script.onerror = reject;
    document.head.append(script);
  });

  let run = 0;
  // One run of the program. file: {name, bytes} of a configuration file
  // picked or dropped (bytes null where the browser could not read it).
  async function start(args, file = null) {
    const thisRun = ++run;
    queue = [];
    waiting = null;
    messages.textContent = '';
    restart.hidden = true;
    state.exitStatus = null;
    state.running = true;
    state.statement = '';
    await factoryLoaded;
    const module = await compiled;
    const factory = dos ? globalThis.createTintLabDos : globalThis.createTintLabOs2;
    const ended = (status) => {
      if (thisRun !== run) return;
      state.running = false;
      state.exitStatus = status;
      restart.hidden = false;
      if (document.activeElement === canvas) restart.focus();
    };
    factory({
      noInitialRun: true,
      thisProgram: programName,
      print: say,
      printErr: say,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance));
        return {};
      },
      preRun: [(m) => {
        if (!file) return;
        // The file in the page's memory, under its own name, in a folder of its own.
        m.FS.mkdir('/picked');
        m.FS.chdir('/picked');
        m.FS.writeFile(file.name, file.bytes || new Uint8Array(0));
        if (!file.bytes) m.FS.chmod(file.name, 0);
      }],
      tintlabShow: (...frame) => { if (thisRun === run) show(...frame); },
      tintlabNextInput: nextInput,
      tintlabPending: () => queue.length,
      tintlabColours: (statement) => { if (thisRun === run) noteColours(statement); },
      tintlabDownload: download,
      tintlabBell: bell,
    }).then(async (instance) => {
      state.instance = instance;
      // main, called so that its return value comes back after every wait.
      const argv = [programName, ...args].map((text) => instance.allocateUTF8(text));
      const array = instance._malloc(4 * (argv.length + 1));
      instance.HEAPU32.set([...argv, 0], array >> 2);
      ended(await instance.ccall('main', 'number', ['number', 'number'], [argv.length, array], { async: true }));
    }).catch((error) => {
      say(`${programName}: ${error}`);
      ended(1);
    });
    canvas.focus();
  }

  async function startWithFile(file) {
    // A name as the browser gives it; a folder separator cannot be in it.
    const name = file.name.replace(/\//g, '_') || 'unnamed';
    let bytes = null;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      bytes = null;
    }
    start([name], { name, bytes });
  }

  restart.addEventListener('click', () => start(argumentsOfAddress()));
  window.addEventListener('hashchange', () => start(argumentsOfAddress()));
  const picker = document.getElementById('file');
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) startWithFile(picker.files[0]);
    picker.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) startWithFile(event.dataTransfer.files[0]);
  });

  start(argumentsOfAddress());
})();
