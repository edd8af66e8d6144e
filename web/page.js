// The page around the game, run before it: the notices over the canvas while it loads, and what
// the page shows once the game has ended.

Module.notice = function (text, offerRestart) {
  var notice = document.getElementById('notice');
  notice.hidden = !text;
  document.getElementById('notice-text').textContent = text || '';
  document.getElementById('again').hidden = !offerRestart;
};

Module.setStatus = function (text) {
  // Emscripten reports the download as "Downloading data... (n/m)" and clears it when done.
  if (text) Module.notice(/\(/.test(text) ? 'Loading… ' + text.replace(/^.*\(/, '(') : text);
};

Module.onRuntimeInitialized = function () { Module.notice(''); };

// Quit in a page: the progress is saved (and stored) as on the desktop, the page says so and
// offers a new start instead of freezing on the last frame.
Module.gameEnded = function (status) {
  Module.notice('Saving…');
  Module.whenFilesKept(function () {
    Module.canvas.style.visibility = 'hidden';
    Module.notice(status === 0 ? 'Your progress is saved.' : 'The game could not save your progress.', true);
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

Module.onAbort = function (what) {
  Module.notice('The game stopped: ' + what, true);
};

document.getElementById('again').onclick = function () { location.reload(); };
