// The page's first script, before the game's own (index.js): what the game's code finds when it
// starts, and the notice over the canvas. A file rather than inline, so that a site's
// Content-Security-Policy need not allow inline scripts.
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
};

// A right click is the game's, not the browser's menu.
Module.canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

(function () {
  var failed = false;

  function show(text, button) {
    var notice = document.getElementById('notice');
    notice.hidden = !text;
    document.getElementById('notice-text').textContent = text || '';
    var again = document.getElementById('again');
    again.hidden = !button;
    again.textContent = button || '';
  }

  // The notice over the canvas; button is the label of the one that loads the page again.
  // Once the load has failed, that line stays: nothing the download still reports replaces it.
  Module.notice = function (text, button) {
    if (!failed) show(text, button);
  };

  // Any download that breaks (a file refused, cut short, dropped, or that does not unpack) ends
  // here: the game cannot start, and the player may try again.
  Module.loadFailed = function (why) {
    if (failed) return;
    failed = true;
    console.error('vorrel 28: the game could not be loaded: ' + why);
    show('The game could not be loaded.\n' + why, 'Try again');
  };

  // A browser loads none of the game's files from a folder on disk (file://): the page says how
  // to serve the folder instead, and keeps saying it.
  if (location.protocol === 'file:') {
    failed = true;
    show('The game needs a web server: a browser does not load its files from a folder.\n' +
         'In the folder of this page, run: python3 -m http.server\n' +
         'and open http://localhost:8000/');
  }

  document.getElementById('again').addEventListener('click', function () { location.reload(); });

  // A script that does not load is seen only here (its error does not bubble); a script that
  // arrives cut short throws as it is read. Either, before the game has started, is a load that
  // failed. The game's way out (ExitStatus) is none; what the game throws once it runs is the
  // runtime's to report (page.js).
  window.addEventListener('error', function (e) {
    if (Module.gameStarted) return;
    if (e.target && e.target.tagName === 'SCRIPT') return Module.loadFailed(e.target.src + ' did not load');
    if (e.error && e.error.name === 'ExitStatus') return;
    Module.loadFailed(String(e.message || e.error).replace(/^Uncaught (Error: )?/, ''));
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    if (!Module.gameStarted && !(e.reason && e.reason.name === 'ExitStatus')) Module.loadFailed(String(e.reason));
  });

  // The package's size as the build made it, which emscripten's loader asks for here before it
  // downloads the package itself (nothing is preloaded: null).
  Module.getPreloadedPackage = function (name, size) {
    Module.packageSize = size;
    return null;
  };
})();
