// The save folder of the browser build, run before the game. The game works in "/", so its
// "../data" is "/data", a folder in memory that the browser's storage (IndexedDB) fills before
// the game starts and gets back after every write.
//
// A page that is closing runs no more callbacks, and IndexedDB answers only through callbacks:
// a save made then may not be stored before the next page reads the storage. So the closing
// page also stashes the folder in localStorage, which stores at once; the next start takes the
// stash over into IndexedDB.

(function () {
  var FOLDER = '/data';
  var STASH = 'vorrel28 save folder';
  var copying = false;
  var again = false;
  var closing = false;
  var waiting = [];

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    var chars = atob(text);
    var bytes = new Uint8Array(chars.length);
    for (var i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
    return bytes;
  }

  function files() {
    return FS.readdir(FOLDER).map(function (name) { return FOLDER + '/' + name; }).filter(function (path) {
      return FS.isFile(FS.stat(path).mode);
    });
  }

  function stash() {
    var saved = {};
    files().forEach(function (path) {
      var stat = FS.stat(path);
      saved[path] = { time: stat.mtime.getTime(), mode: stat.mode, data: toBase64(FS.readFile(path)) };
    });
    try {
      localStorage.setItem(STASH, JSON.stringify(saved));
    } catch (e) {
      console.error('vorrel 28: cannot stash the saved files: ' + e);
    }
  }

  // What a closing page stashed, where it is newer than what IndexedDB had; true if any.
  function takeStash() {
    var text = null;
    try {
      text = localStorage.getItem(STASH);
    } catch (e) {
      return false;
    }
    if (!text) return false;
    var saved = JSON.parse(text);
    Object.keys(saved).forEach(function (path) {
      var file = saved[path];
      var older = true;
      try {
        older = FS.stat(path).mtime.getTime() < file.time;
      } catch (e) {}
      if (!older) return;
      FS.writeFile(path, fromBase64(file.data));
      FS.chmod(path, file.mode);
      FS.utime(path, file.time, file.time);
    });
    return true;
  }

  // One copy to IndexedDB at a time; writes made during one are taken by one more after it.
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

  // Called by the game after every write (src/platform/files.cpp).
  Module.keepFiles = function () {
    if (closing) stash();
    if (copying) again = true;
    else copy();
  };

  // Calls done once every file written so far is in IndexedDB.
  Module.whenFilesKept = function (done) {
    if (copying) waiting.push(done);
    else done();
  };

  // Added before SDL's own handler, in which the game saves.
  window.addEventListener('beforeunload', function () { closing = true; });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    addRunDependency('save folder');
    FS.syncfs(true, function (err) {
      if (err) console.error('vorrel 28: cannot read the saved files: ' + err);
      if (takeStash()) {
        Module.keepFiles();
        Module.whenFilesKept(function () { localStorage.removeItem(STASH); });
      }
      removeRunDependency('save folder');
    });
  });
})();
