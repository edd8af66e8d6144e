// The save folder of the browser build, run before the game. The game works in "/", so its
// "../data" is "/data", a folder in memory that the browser's storage (IndexedDB) fills before
// the game starts and gets back after every write.
//
// The storage is watched, not trusted: every copy is read back before it counts as kept, a copy
// that fails is made again at the next write, and a database deleted or cleared under the game
// is made anew. Only the save folder's own files are ever taken from it: anything on the site
// can write the page's storage.
//
// A page that is closing runs no more callbacks, and IndexedDB answers only through callbacks:
// a write may not be stored before the page goes, however it goes (a phone closes a tab without
// beforeunload). So every write is also stashed in localStorage, which stores at once, until
// IndexedDB has it; the next start takes the stash over.
//
// Both stores are named after the page's folder on its site, so that two copies of the game on
// one site keep their own saves.

(function () {
  var FOLDER = '/data';
  var PLACE = 'vorrel28 ' + location.pathname.replace(/[^\/]*$/, '');
  var STASH = PLACE + ' save folder';
  // Where earlier builds kept the save, shared by every copy on the site.
  var OLD_DB = FOLDER;
  var OLD_STASH = 'vorrel28 save folder';
  // The database as emscripten's IDBFS laid it out, which earlier builds used: files by path,
  // each with its time, mode and bytes.
  var DB_VERSION = 21;
  var FILES = 'FILE_DATA';
  // The save, the settings, the records, the temporary file of a write, and the files kept
  // aside: a save replaced by another game's, an unreadable one (src/platform/files*.cpp,
  // src/app/save_file.cpp).
  var KNOWN = /^\/data\/(saved_data\.pckl|settings\.txt|records\.txt)(\.tmp(-[0-9-]{1,24})?|\.(replaced|unreadable)-[0-9][0-9-]{0,40})?$/;
  var SAVED = /^\/data\/(saved_data\.pckl|settings\.txt|records\.txt)$/;
  var KEPT_ASIDE = /^(\/data\/(saved_data\.pckl|settings\.txt|records\.txt)\.(replaced|unreadable))-([0-9-]+)$/;
  // As the desktop does: three of each kind, the newest.
  var ASIDE_KEPT = 3;
  // IndexedDB may never answer (a full disk aborts a write without a word).
  var STORE_WAIT_MS = 10000;
  var RETRY_MS = 500;
  var DAY_MS = 86400000;
  var usable = true;  // the browser has IndexedDB
  var read = false;  // the storage's files are in the folder: a copy may replace what it holds
  var kept = true;  // the last copy was read back whole
  var copying = false;
  var again = false;
  var closing = false;
  var waiting = [];
  var db = null;
  var lastingNote = null;  // what the page says for as long as it is open, whatever the copies do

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

  function wakeWaiting() {
    waiting.splice(0).forEach(function (done) { done(); });
  }

  // The storage cannot be used: the game plays on without it, and the page says what is lost.
  // Where IndexedDB is there but did not answer, the next write asks it again.
  function refuse(why, text, forGood) {
    console.error('vorrel 28: ' + why);
    if (forGood) usable = false;
    kept = false;
    Module.storageNote(text || 'This browser refuses the page\'s storage: your progress will not be kept.');
    wakeWaiting();
  }

  function shortList(paths) {
    var shown = paths.slice(0, 3).map(function (path) { return JSON.stringify(String(path).slice(0, 60)); });
    return shown.join(', ') + (paths.length > 3 ? ', …' : '');
  }

  // The folder's entries: its files and the folders kept aside.
  function entries() {
    return FS.readdir(FOLDER).filter(function (name) { return name !== '.' && name !== '..'; })
      .map(function (name) { return FOLDER + '/' + name; });
  }

  function files() {
    return entries().filter(function (path) { return FS.isFile(FS.stat(path).mode); });
  }

  function modified(path) {
    try {
      return FS.stat(path).mtime.getTime();
    } catch (e) {
      return -Infinity;
    }
  }

  // ---- IndexedDB ----

  // The page's one connection, made again whenever it is lost: a script or the player deleting
  // the database closes it (versionchange), clearing the site's data breaks it (close).
  function openStore(then) {
    if (db) return then(null, db);
    var request = indexedDB.open(PLACE, DB_VERSION);
    request.onupgradeneeded = function () {
      var made = request.result;
      var store = made.objectStoreNames.contains(FILES) ? request.transaction.objectStore(FILES)
                                                        : made.createObjectStore(FILES);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = function () {
      var opened = request.result;
      var lose = function () {
        if (db === opened) db = null;
        opened.close();
      };
      opened.onversionchange = lose;
      opened.onclose = lose;
      db = opened;
      then(null, opened);
    };
    request.onerror = function (e) {
      e.preventDefault();
      then(request.error || 'cannot open the database');
    };
  }

  // Runs one transaction; then gets an error, or nothing once it has completed.
  function transact(store, mode, work, then) {
    var done = false;
    var finish = function (err) {
      if (!done) then(err);
      done = true;
    };
    try {
      var transaction = store.transaction([FILES], mode);
      transaction.oncomplete = function () { finish(null); };
      transaction.onabort = function () { finish(transaction.error || 'the transaction was aborted'); };
      transaction.onerror = function (e) { e.preventDefault(); };
      work(transaction.objectStore(FILES), transaction);
    } catch (e) {
      finish(e);
    }
  }

  // Every entry of a database, by key.
  function readStore(store, then) {
    var found = {};
    transact(store, 'readonly', function (files) {
      var cursor = files.openCursor();
      cursor.onsuccess = function () {
        var at = cursor.result;
        if (!at) return;
        found[at.key] = at.value;
        at.continue();
      };
    }, function (err) { then(err, found); });
  }

  // The database becomes the folder: what the folder holds, and nothing else.
  function writeStore(store, wanted, then) {
    transact(store, 'readwrite', function (files, transaction) {
      files.clear();
      Object.keys(wanted).forEach(function (path) {
        // A put that throws (a full disk) ends the whole transaction.
        try {
          files.put(wanted[path], path);
        } catch (e) {
          transaction.abort();
          throw e;
        }
      });
    }, then);
  }

  function entryOf(path) {
    var stat = FS.stat(path);
    var entry = { timestamp: stat.mtime, mode: stat.mode };
    if (FS.isFile(stat.mode)) entry.contents = FS.readFile(path);
    return entry;
  }

  function sameBytes(a, b) {
    if (!(b instanceof Uint8Array) || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // What the database holds that differs from what was written; null when it is all there.
  function difference(wanted, found) {
    var paths = Object.keys(wanted);
    if (Object.keys(found).length !== paths.length) return 'it holds ' + Object.keys(found).length + ' entries, not ' + paths.length;
    for (var i = 0; i < paths.length; ++i) {
      var want = wanted[paths[i]], have = found[paths[i]];
      if (!have || !(have.timestamp instanceof Date) || have.timestamp.getTime() !== want.timestamp.getTime() ||
          have.mode !== want.mode || (want.contents ? !sameBytes(want.contents, have.contents) : have.contents)) {
        return paths[i] + ' is not as written';
      }
    }
    return null;
  }

  // Runs work(answer) and gives done its first answer (an error, or none and a value), or an
  // error if it throws or is silent.
  function answeredOnce(work, done) {
    var answered = false;
    var answer = function (err, value) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      done(err, value);
    };
    var timer = setTimeout(function () { answer('IndexedDB did not answer within ' + STORE_WAIT_MS + ' ms'); },
                           STORE_WAIT_MS);
    try {
      work(answer);
    } catch (e) {
      answer(e);
    }
  }

  // ---- copies to IndexedDB ----

  // One copy at a time; writes made during one are taken by one more after it.
  function copy(onFreshConnection) {
    copying = true;
    again = false;
    var connectionKept = !!db;
    answeredOnce(function (answer) {
      openStore(function (err, store) {
        if (err) return answer(err);
        var write = function () {
          var wanted = folderEntries();
          writeStore(store, wanted, function (err) {
            if (err) return answer(err);
            readStore(store, function (err, found) { answer(err || difference(wanted, found)); });
          });
        };
        if (read) return write();
        // The storage did not answer at the start and does now: its files join the folder first.
        readStore(store, function (err, found) {
          if (err) return answer(err);
          try {
            joinStore(found);
          } catch (e) {
            return answer(e);
          }
          read = true;
          write();
        });
      });
    }, function (err) {
      // A connection kept from an earlier copy may be lost under this one (the site's data
      // cleared, the database deleted) before the browser says so: once more on a new one before
      // the write counts as failed (the copy is still under way for whoever waits for it). A full
      // storage would refuse the new one too.
      if (err && connectionKept && !onFreshConnection && !refusedForSpace(err)) {
        if (db) db.close();
        db = null;
        // The browser may still be clearing: the new connection is asked a moment later.
        return setTimeout(function () { copy(true); }, RETRY_MS);
      }
      if (err) copyFailed(err);
      else copyKept();
      if (again) return copy();
      copying = false;
      if (kept && !closing) local(function (storage) { storage.removeItem(STASH); });
      wakeWaiting();
    });
  }

  function refusedForSpace(err) {
    return !!err && (err.name === 'QuotaExceededError' || /quota/i.test(String(err)));
  }

  function folderEntries() {
    var wanted = {};
    entries().filter(function (path) { return KNOWN.test(path); }).forEach(function (path) {
      wanted[path] = entryOf(path);
    });
    return wanted;
  }

  // The next write tries again, on a new connection: the old one may be what failed.
  function copyFailed(err) {
    console.error('vorrel 28: cannot store the saved files: ' + err);
    kept = false;
    if (db) db.close();
    db = null;
    Module.storageNote('This browser refuses the page\'s storage: your progress will not be kept.');
  }

  function copyKept() {
    if (!kept) console.error('vorrel 28: the browser\'s storage keeps the saved files again');
    if (!kept) Module.storageNote(lastingNote);
    kept = true;
  }

  // Every file of the folder into localStorage, at once.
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

  // Called by the game after every write (src/platform/files_posix.cpp).
  Module.keepFiles = function () {
    if (!usable) return;
    stash();
    if (copying) again = true;
    else copy();
  };

  // Calls done once every file written so far is in IndexedDB, or its copy has failed.
  Module.whenFilesKept = function (done) {
    if (copying && usable) waiting.push(done);
    else done();
  };

  Module.filesAreKept = function () { return usable && kept; };

  // The page is going, or out of sight, where a phone may end it without a word: the game saves
  // as at a close (src/platform/page_web.cpp); what it writes is stashed as it is written.
  function pageGoes() {
    closing = true;
    if (Module.gameStarted && !Module.gameOver && Module._save_as_page_goes) Module._save_as_page_goes();
  }

  // Added before SDL's own handler, in which the game saves.
  window.addEventListener('beforeunload', function () { closing = true; });
  window.addEventListener('pagehide', function () {
    pageGoes();
    // Another tab may start only now, with this one's save stored.
    Module.leaveTab();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pageGoes();
    else closing = false;
  });

  // ---- taking files at the start ----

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

  function droppedLine(count, what, paths) {
    console.error('vorrel 28: dropped ' + count + ' ' + what + (count == 1 ? ' entry' : ' entries') +
                  ' not among the game\'s files: ' + shortList(paths));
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
    if (dropped.length) droppedLine(dropped.length, 'stashed', dropped);
    return good;
  }

  // Writes the files that are newer than the folder's own; how many it wrote.
  function takeFiles(found) {
    var taken = 0;
    Object.keys(found).forEach(function (path) {
      var file = found[path];
      if (modified(path) >= file.time) return;
      try {
        if (FS.analyzePath(path).exists && !FS.isFile(FS.stat(path).mode)) return;
        FS.writeFile(path, file.bytes);
        FS.utime(path, file.time, file.time);
        ++taken;
      } catch (e) {
        console.error('vorrel 28: cannot take over ' + path + ': ' + e);
      }
    });
    return taken;
  }

  // Takes a stash's files, and the stash goes: what it gave is stashed again, under the page's
  // own name, by the copy the caller makes next (Module.keepFiles), until IndexedDB has it.
  function takeStash(key) {
    var text = local(function (storage) { return storage.getItem(key); });
    if (text === null) return 0;
    var taken = takeFiles(readStash(text));
    local(function (storage) { storage.removeItem(key); });
    return taken;
  }

  function isFolderEntry(value) {
    return value && typeof value == 'object' && typeof value.mode == 'number' && FS.isDir(value.mode) &&
           value.contents === undefined;
  }

  function fileOf(value) {
    if (!value || typeof value != 'object' || !(value.contents instanceof Uint8Array)) return null;
    if (!(value.timestamp instanceof Date) || !(value.timestamp.getTime() <= Date.now() + DAY_MS)) return null;
    return { time: value.timestamp.getTime(), bytes: value.contents };
  }

  // "-YYYYMMDD-HHMMSS" and "-2": the number groups of a kept-aside name, to order them by.
  function asideOrder(a, b) {
    var x = a.match(/\d+/g).map(Number), y = b.match(/\d+/g).map(Number);
    for (var i = 0; i < Math.max(x.length, y.length); ++i) {
      if ((x[i] || 0) !== (y[i] || 0)) return (x[i] || 0) - (y[i] || 0);
    }
    return 0;
  }

  // Of each kind of file kept aside, the newest three stay, as on the desktop.
  function capKeptAside() {
    var kinds = {};
    entries().forEach(function (path) {
      var kind = KEPT_ASIDE.exec(path);
      if (kind) (kinds[kind[1]] = kinds[kind[1]] || []).push(path);
    });
    var removed = [];
    Object.keys(kinds).forEach(function (kind) {
      var paths = kinds[kind].sort(function (a, b) { return asideOrder(a.slice(kind.length), b.slice(kind.length)); });
      paths.slice(0, Math.max(0, paths.length - ASIDE_KEPT)).forEach(function (path) {
        if (FS.isDir(FS.stat(path).mode)) FS.rmdir(path);
        else FS.unlink(path);
        removed.push(path);
      });
    });
    if (removed.length) console.error('vorrel 28: removed ' + removed.length + ' older files kept aside: ' + shortList(removed));
    return removed.length;
  }

  function stamp() {
    var now = new Date();
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    return now.getUTCFullYear() + two(now.getUTCMonth() + 1) + two(now.getUTCDate()) + '-' +
           two(now.getUTCHours()) + two(now.getUTCMinutes()) + two(now.getUTCSeconds());
  }

  // A save (or the settings) stored as a folder can never be read or replaced: it is kept aside
  // as unreadable, as the game keeps a save it cannot read, and the game writes a new one.
  function keepFolderAside(path) {
    var name = freeName(path + '.unreadable-' + stamp());
    FS.mkdir(name);
    console.error('vorrel 28: kept ' + path + ', stored as a folder, aside as ' + name);
  }

  // The database's files into the folder: only the save folder's own files, and folders only as
  // kept aside. What is not taken leaves the database at the next copy.
  function takeStore(found) {
    var dropped = [];
    var changed = 0;
    Object.keys(found).sort().forEach(function (path) {
      var value = found[path];
      var file = KNOWN.test(path) && fileOf(value);
      try {
        if (file) {
          FS.writeFile(path, file.bytes);
          FS.utime(path, file.time, file.time);
        } else if (KEPT_ASIDE.test(path) && isFolderEntry(value)) {
          FS.mkdir(path);
        } else if (SAVED.test(path) && isFolderEntry(value)) {
          keepFolderAside(path);
          ++changed;
        } else {
          dropped.push(path);
        }
      } catch (e) {
        dropped.push(path);
      }
    });
    if (dropped.length) droppedLine(dropped.length, 'stored', dropped);
    return dropped.length + changed;
  }

  // The storage's files that come late, beside what the game has written since: a file only
  // there is taken; where both hold a file, the newer one stays, and an older save is kept aside
  // as replaced, as the game keeps a save of another game.
  function joinStore(found) {
    Object.keys(found).sort().forEach(function (path) {
      var file = KNOWN.test(path) && fileOf(found[path]);
      if (!file || (FS.analyzePath(path).exists && !FS.isFile(FS.stat(path).mode))) return;
      if (!FS.analyzePath(path).exists) return writeWithTime(path, file);
      var mine = { time: modified(path), bytes: FS.readFile(path) };
      if (sameBytes(mine.bytes, file.bytes)) return;
      var storeNewer = file.time > mine.time;
      if (path === FOLDER + '/saved_data.pckl') {
        var aside = freeName(path + '.replaced-' + stamp());
        writeWithTime(aside, storeNewer ? mine : file);
        console.error('vorrel 28: kept the save the storage gave late aside as ' + aside);
      }
      if (storeNewer) writeWithTime(path, file);
    });
    capKeptAside();
  }

  function writeWithTime(path, file) {
    FS.writeFile(path, file.bytes);
    FS.utime(path, file.time, file.time);
  }

  function freeName(base) {
    var name = base;
    for (var n = 2; FS.analyzePath(name).exists; ++n) name = base + '-' + n;
    return name;
  }

  // Saves of earlier builds, which every copy on the site shared: the first copy opened after
  // them takes them over, if it has no save of its own yet, and they are removed once stored.
  function takeOldSave(done) {
    var took = function (files) {
      var taken = takeFiles(files) + takeStash(OLD_STASH);
      if (taken) Module.keepFiles();
      done(taken);
    };
    var request = null;
    try {
      request = indexedDB.open(OLD_DB);
    } catch (e) {
      return took({});
    }
    // No old database: opening must not make an empty one.
    request.onupgradeneeded = function () { request.transaction.abort(); };
    request.onerror = function (e) {
      e.preventDefault();
      took({});
    };
    request.onsuccess = function () {
      var old = request.result;
      readStore(old, function (err, found) {
        old.close();
        var files = {};
        Object.keys(found).forEach(function (path) {
          var file = KNOWN.test(path) && fileOf(found[path]);
          if (file) files[path] = file;
        });
        took(files);
        if (Object.keys(files).length) {
          Module.whenFilesKept(function () { if (Module.filesAreKept()) indexedDB.deleteDatabase(OLD_DB); });
        }
      });
    };
  }

  function openFolder(ready) {
    FS.mkdir(FOLDER);
    if (!indexedDBUsable()) return ready(refuse('no IndexedDB in this browser', null, true));
    answeredOnce(function (answer) {
      openStore(function (err, store) {
        if (err) return answer(err);
        readStore(store, function (err, found) {
          if (err) return answer(err);
          try {
            answer(null, takeStore(found));
          } catch (e) {
            answer(e);
          }
        });
      });
    }, function (err, changed) {
      if (err) {
        refuse('cannot read the saved files: ' + err);
        // The last page's stash is in the folder all the same, and stays stashed.
        if (takeStash(STASH)) Module.keepFiles();
        return ready();
      }
      read = true;
      var taken = takeStash(STASH) + capKeptAside();
      if (changed || taken) Module.keepFiles();
      if (files().some(function (path) { return KNOWN.test(path); })) return ready();
      takeOldSave(function () { ready(); });
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('save folder');
    if (local(function (storage) { return storage.length; }) === null) {
      lastingNote = 'This browser refuses part of the page\'s storage: your progress is kept when you quit' +
                    ' from the menu, not when the page closes.';
      Module.storageNote(lastingNote);
    }
    Module.whenOnlyTab(PLACE, function () {
      openFolder(function () { removeRunDependency('save folder'); });
    });
  });
})();
