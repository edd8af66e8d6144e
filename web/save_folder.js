// The save folder of the browser build, run before the game. The game works in "/", so its
// "../data" is "/data", a folder in memory that the browser's storage (IndexedDB) fills before
// the game starts and gets back after every write.
//
// A page that is closing runs no more callbacks, and IndexedDB answers only through callbacks:
// a save made then may not be stored before the next page reads the storage. So the closing
// page also stashes the folder in localStorage, which stores at once; the next start takes the
// stash over into IndexedDB.
//
// Both stores are named after the page's folder on its site, so that two copies of the game on
// one site keep their own saves. Anything on the site can write them: what is read back is
// checked, and only the save folder's own files are ever taken.

(function () {
  var FOLDER = '/data';
  var PLACE = 'vorrel28 ' + location.pathname.replace(/[^\/]*$/, '');
  var STASH = PLACE + ' save folder';
  // Where earlier builds kept the save, shared by every copy on the site.
  var OLD_DB = FOLDER;
  var OLD_STASH = 'vorrel28 save folder';
  // The save, the settings, the temporary file of a write and a save put aside as unreadable
  // (src/platform/files.cpp, src/app/save_file.cpp).
  var KNOWN = /^\/data\/(saved_data\.pckl|settings\.txt|records\.txt)(\.tmp|\.unreadable-\d{8}-\d{6}(-\d{1,6})?)?$/;
  // IndexedDB may never answer (a full disk aborts a write without telling emscripten's IDBFS).
  var STORE_WAIT_MS = 10000;
  var DAY_MS = 86400000;
  var stored = true;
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

  // localStorage itself throws where the browser refuses the page's storage.
  function local(use) {
    try {
      return use(window.localStorage);
    } catch (e) {
      return null;
    }
  }

  function indexedDBUsable() {
    try {
      return typeof indexedDB == 'object' && indexedDB !== null && typeof indexedDB.open == 'function';
    } catch (e) {
      return false;
    }
  }

  // The game plays on without storage; the page says what is lost.
  function refuse(why, text) {
    console.error('vorrel 28: ' + why);
    stored = false;
    Module.storageNote(text || 'This browser refuses the page\'s storage: your progress will not be kept.');
    waiting.splice(0).forEach(function (done) { done(); });
  }

  function shortList(paths) {
    var shown = paths.slice(0, 3).map(function (path) { return JSON.stringify(path.slice(0, 60)); });
    return shown.join(', ') + (paths.length > 3 ? ', …' : '');
  }

  function files() {
    return FS.readdir(FOLDER).map(function (name) { return FOLDER + '/' + name; }).filter(function (path) {
      return FS.isFile(FS.stat(path).mode);
    });
  }

  function modified(path) {
    try {
      return FS.stat(path).mtime.getTime();
    } catch (e) {
      return -Infinity;
    }
  }

  function stash() {
    var saved = {};
    files().filter(function (path) { return KNOWN.test(path); }).forEach(function (path) {
      saved[path] = { time: modified(path), data: toBase64(FS.readFile(path)) };
    });
    try {
      window.localStorage.setItem(STASH, JSON.stringify(saved));
    } catch (e) {
      console.error('vorrel 28: cannot stash the saved files: ' + e);
    }
  }

  // One stashed file as path, time and bytes, or null where anything about it is wrong. A time
  // ahead of the clock is no save's: it would keep every later save from replacing the file.
  function checkedFile(path, entry) {
    if (!KNOWN.test(path) || !entry || typeof entry != 'object') return null;
    if (typeof entry.time != 'number' || !(entry.time <= Date.now() + DAY_MS)) return null;
    if (typeof entry.data != 'string') return null;
    try {
      return { time: entry.time, bytes: fromBase64(entry.data) };
    } catch (e) {
      return null;
    }
  }

  // The files of a stash that may be taken; all else is dropped, with one line.
  function readStash(text) {
    var saved = null;
    try {
      saved = JSON.parse(text);
    } catch (e) {
      console.error('vorrel 28: dropped the stashed save folder: ' + e.message);
      return {};
    }
    if (!saved || typeof saved != 'object' || Array.isArray(saved)) {
      console.error('vorrel 28: dropped the stashed save folder: not a folder of files');
      return {};
    }
    var good = {};
    var dropped = [];
    Object.keys(saved).forEach(function (path) {
      var file = checkedFile(path, saved[path]);
      if (file) good[path] = file;
      else dropped.push(path);
    });
    if (dropped.length) {
      var entries = dropped.length == 1 ? ' stashed entry' : ' stashed entries';
      console.error('vorrel 28: dropped ' + dropped.length + entries + ' not among the game\'s files: ' +
                    shortList(dropped));
    }
    return good;
  }

  // Writes the files that are newer than the folder's own; how many it wrote.
  function takeFiles(found) {
    var taken = 0;
    Object.keys(found).forEach(function (path) {
      var file = found[path];
      if (modified(path) >= file.time) return;
      try {
        FS.writeFile(path, file.bytes);
        FS.utime(path, file.time, file.time);
        ++taken;
      } catch (e) {
        console.error('vorrel 28: cannot take over ' + path + ': ' + e);
      }
    });
    return taken;
  }

  // Removes a stash once nothing in it is needed: at once if none of it was taken, else once
  // what was taken is in IndexedDB (a closing page has stashed anew by then: that one stays).
  function forget(key, taken) {
    var remove = function () {
      if (!closing && stored) local(function (storage) { storage.removeItem(key); });
    };
    if (!taken) return remove();
    Module.keepFiles();
    Module.whenFilesKept(remove);
  }

  function takeStash(key) {
    var text = local(function (storage) { return storage.getItem(key); });
    if (text === null) return 0;
    var taken = takeFiles(readStash(text));
    forget(key, taken);
    return taken;
  }

  // Files that are not the game's came from stashes of earlier builds, which took anything.
  function dropStrangers() {
    var strangers = files().filter(function (path) { return !KNOWN.test(path); });
    if (!strangers.length) return;
    strangers.forEach(function (path) { FS.unlink(path); });
    console.error('vorrel 28: removed ' + strangers.length + ' files that are not the game\'s from the save folder: ' +
                  shortList(strangers));
    Module.keepFiles();
  }

  // One copy to IndexedDB at a time; writes made during one are taken by one more after it.
  function copy() {
    copying = true;
    again = false;
    storeOrGiveUp(false, function (err) {
      if (err) refuse('cannot store the saved files: ' + err);
      if (again && stored) return copy();
      copying = false;
      waiting.splice(0).forEach(function (done) { done(); });
    });
  }

  // FS.syncfs, answered once: with IndexedDB's answer, or an error if it throws or is silent.
  function storeOrGiveUp(populate, done) {
    var answered = false;
    var answer = function (err) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      done(err);
    };
    var timer = setTimeout(function () { answer('IndexedDB did not answer within ' + STORE_WAIT_MS + ' ms'); },
                           STORE_WAIT_MS);
    try {
      FS.syncfs(populate, answer);
    } catch (e) {
      answer(e);
    }
  }

  // Called by the game after every write (src/platform/files.cpp).
  Module.keepFiles = function () {
    if (!stored) return;
    if (closing) stash();
    if (copying) again = true;
    else copy();
  };

  // Calls done once every file written so far is in IndexedDB (or storage was refused).
  Module.whenFilesKept = function (done) {
    if (copying && stored) waiting.push(done);
    else done();
  };

  Module.filesAreKept = function () { return stored; };

  // Added before SDL's own handler, in which the game saves.
  window.addEventListener('beforeunload', function () { closing = true; });

  // Saves of earlier builds, which every copy on the site shared: the first copy opened after
  // them takes them over, if it has no save of its own yet, and they are removed once stored.
  function takeOldSave(done) {
    var request = null;
    try {
      request = indexedDB.open(OLD_DB);
    } catch (e) {
      return done(takeStash(OLD_STASH));
    }
    // No old database: opening must not make an empty one.
    request.onupgradeneeded = function () { request.transaction.abort(); };
    request.onerror = function (e) {
      e.preventDefault();
      done(takeStash(OLD_STASH));
    };
    request.onsuccess = function () {
      var db = request.result;
      readOldFiles(db, function (found) {
        db.close();
        var taken = takeFiles(found) + takeStash(OLD_STASH);
        if (taken) Module.whenFilesKept(function () { if (stored) indexedDB.deleteDatabase(OLD_DB); });
        done(taken);
      });
    };
  }

  // The old database's files, as IDBFS stored them: by path, with their time and bytes.
  function readOldFiles(db, then) {
    var found = {};
    var cursor = null;
    try {
      cursor = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
    } catch (e) {
      return then(found);
    }
    cursor.onsuccess = function () {
      var at = cursor.result;
      if (!at) return then(found);
      var entry = at.value;
      if (typeof at.key == 'string' && KNOWN.test(at.key) && entry && entry.contents instanceof Uint8Array &&
          entry.timestamp instanceof Date) {
        found[at.key] = { time: entry.timestamp.getTime(), bytes: entry.contents };
      }
      at.continue();
    };
    cursor.onerror = function (e) {
      e.preventDefault();
      then(found);
    };
  }

  // The storage's name is the folder's: IDBFS names its database after the mount point.
  function nameDatabase() {
    var open = IDBFS.getDB;
    IDBFS.getDB = function (name, callback) { return open(name === FOLDER ? PLACE : name, callback); };
  }

  function openFolder(ready) {
    FS.mkdir(FOLDER);
    if (!indexedDBUsable()) return ready(refuse('no IndexedDB in this browser'));
    nameDatabase();
    FS.mount(IDBFS, {}, FOLDER);
    storeOrGiveUp(true, function (err) {
      if (err) return ready(refuse('cannot read the saved files: ' + err));
      dropStrangers();
      takeStash(STASH);
      if (files().some(function (path) { return KNOWN.test(path); })) return ready();
      takeOldSave(function () { ready(); });
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('save folder');
    if (local(function (storage) { return storage.length; }) === null) {
      Module.storageNote('This browser refuses part of the page\'s storage: your progress is kept when you quit' +
                         ' from the menu, not when the page closes.');
    }
    Module.whenOnlyTab(PLACE, function () {
      openFolder(function () { removeRunDependency('save folder'); });
    });
  });
})();
