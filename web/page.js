// The page's side of the browser build, run before the game: the save folder kept in the
// browser's storage, the notices around the canvas, and what the page shows once the game ends.

// The save folder: the game works in "/", so its "../data" is "/data". The browser's storage
// (IndexedDB) is read into it before the game starts, and written back after every write.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('save folder');
  FS.syncfs(true, function (err) {
    if (err) console.error('vorrel 28: cannot read the saved files: ' + err);
    removeRunDependency('save folder');
  });
});

// One copy to the storage at a time; writes made during one are taken by one more after it.
// A page that is closing runs no more callbacks, and a copy takes several (it reads what the
// storage holds first): then every file is put in one write that is issued at once.
(function () {
  var copying = false;
  var again = false;
  var closing = false;
  var waiting = [];
  // Before SDL's own handler, in which the game saves: this listener was added first.
  window.addEventListener('beforeunload', function () { closing = true; });
  function storeAllNow() {
    var db = IDBFS.dbs['/data'];
    if (!db) return;
    var store = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite').objectStore(IDBFS.DB_STORE_NAME);
    FS.readdir('/data').forEach(function (name) {
      if (name === '.' || name === '..') return;
      IDBFS.loadLocalEntry('/data/' + name, function (err, entry) {
        if (!err) store.put(entry, '/data/' + name);
      });
    });
  }
  function copy() {
    copying = true;
    again = false;
    FS.syncfs(false, function (err) {
      if (err) console.error('vorrel 28: cannot store the saved files: ' + err);
      if (again) return copy();
      copying = false;
      waiting.splice(0).forEach(function (done) { done(); });
    });
  }
  Module.keepFiles = function () {
    if (closing) storeAllNow();
    else if (copying) again = true;
    else copy();
  };
  // Calls done once every file written so far is in the storage.
  Module.whenFilesKept = function (done) {
    if (copying) waiting.push(done);
    else done();
  };
})();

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
