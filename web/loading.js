// The page's first script, before the game's own (index.js): what the game's code finds when it
// starts. A file rather than inline, so that a site's Content-Security-Policy need not allow
// inline scripts.
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
};

// A right click is the game's, not the browser's menu.
Module.canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
