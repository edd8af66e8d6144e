// The page around the game, run before it: the notices over the canvas while it loads, the line
// about the browser's storage, and what the page shows once the game has ended.

// A notice that the download's progress must not replace (the game waits for another tab).
var standingNotice = null;

Module.standingNotice = function (text) {
  standingNotice = text;
  Module.notice(text);
};

Module.setStatus = function (text) {
  // Emscripten reports the download as "Downloading data... (n/m)" and clears it when done.
  if (text && !standingNotice) Module.notice(/\(/.test(text) ? 'Loading… ' + text.replace(/^.*\(/, '(') : text);
};

// The download is whole and the game's code is about to run: from here a failure is the game's.
Module.onRuntimeInitialized = function () {
  Module.gameStarted = true;
  standingNotice = null;
  Module.notice('');
};

// One line below the game while the browser's storage does not keep everything (none: gone).
Module.storageNote = function (text) {
  var note = document.getElementById('storage-note');
  note.textContent = text || '';
  note.hidden = !text;
  document.body.classList.toggle('with-note', !!text);
};

// Hosts of browser games show the page in a frame of their own page, where the keys go to
// whichever frame the player last clicked. SDL takes the canvas's mouse presses for the game and
// cancels what the browser would do with them, focus among it, so a press gives the canvas the
// keys itself: at the first click and whenever the player comes back from the host's page.
Module.canvas.addEventListener('pointerdown', function () {
  if (document.activeElement !== Module.canvas || !document.hasFocus()) Module.canvas.focus({preventScroll: true});
});

// Opened from a folder on disk, the page has said how to serve it instead (loading.js).
var openedFromFile = location.protocol === 'file:';

// Quit in a page: the progress is saved (and stored) as on the desktop, the page says so and
// offers a new start instead of freezing on the last frame. The folder goes to the storage once
// more, whatever the quit wrote: only a copy read back from it is "saved".
Module.gameEnded = function (status) {
  Module.gameOver = true;
  Module.notice('Saving…');
  Module.keepFiles();
  Module.whenFilesKept(function () {
    Module.canvas.style.visibility = 'hidden';
    var saved = status === 0 && Module.filesAreKept();
    Module.notice(saved ? 'Your progress is saved.' : 'The game could not save your progress.', 'Play again');
    Module.leaveTab();
  });
};

// The game ends by exit(), which emscripten throws as an ExitStatus out of the game's last wait:
// the ordinary way out, not an error.
window.addEventListener('unhandledrejection', function (e) {
  if (e.reason instanceof ExitStatus) e.preventDefault();
});
window.addEventListener('error', function (e) {
  if (e.error instanceof ExitStatus) e.preventDefault();
});

// Before the game runs, the runtime stops only for its download (index.wasm refused, cut or not
// WebAssembly; a package that does not unpack).
Module.onAbort = function (what) {
  if (openedFromFile) return;
  var why = String(what);
  if (!/^index\./.test(why) && /wasm|WebAssembly/i.test(why)) why = 'index.wasm: ' + why;
  if (!Module.gameStarted) return Module.loadFailed(why);
  Module.notice('The game stopped: ' + what, 'Play again');
};

// A start that fails (the font in the package does not open) says so on the page: an alert
// would hold the page until answered (src/platform/start_failure.cpp).
Module.startFailed = function (line) { Module.loadFailed(line); };
