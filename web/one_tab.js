// One copy of the game per storage: two tabs on the same save would each write their own
// progress over the other's, and the last to close would win without a word. The first tab holds
// a lock for as long as it plays; a second one says so and starts only once the first has gone
// (its closing save is stashed by then, see save_folder.js).

(function () {
  var release = function () {};

  function sayOpenElsewhere() {
    Module.standingNotice('vorrel 28 is already open in another tab.\n' +
                          'Close it or quit there, and the game starts here.');
  }

  // The Web Locks API: the lock goes with the tab, however it ends.
  function byLock(name, start) {
    var held = function () {
      start();
      return new Promise(function (done) { release = done; });
    };
    navigator.locks.request(name, { ifAvailable: true }, function (lock) {
      if (lock) return held();
      sayOpenElsewhere();
      return navigator.locks.request(name, function () {
        Module.standingNotice(null);
        Module.notice('Loading…');
        return held();
      });
    }).catch(function (e) {
      // A page in a sandbox may be refused the lock: better one more copy than none.
      console.error('vorrel 28: cannot tell whether the game is open in another tab: ' + e);
      start();
    });
  }

  // Pages served without https (other than from this computer) have no locks; a channel between
  // the tabs tells whether another one is playing, asked again every second until none answers.
  function byChannel(name, start) {
    var channel = new BroadcastChannel(name);
    var playing = false;
    var answered = false;
    channel.onmessage = function (e) {
      if (e.data === 'who plays?' && playing) channel.postMessage('playing');
      if (e.data === 'playing') answered = true;
    };
    release = function () { playing = false; };
    (function ask() {
      answered = false;
      channel.postMessage('who plays?');
      setTimeout(function () {
        if (!answered) {
          playing = true;
          Module.standingNotice(null);
          Module.notice('Loading…');
          return start();
        }
        sayOpenElsewhere();
        setTimeout(ask, 1000);
      }, 300);
    })();
  }

  // Calls start once no other tab plays on the same storage (at once where nothing can tell).
  Module.whenOnlyTab = function (name, go) {
    var started = false;
    var start = function () {
      if (!started) go();
      started = true;
    };
    try {
      if (navigator.locks) return byLock(name, start);
      if (typeof BroadcastChannel == 'function') return byChannel(name, start);
    } catch (e) {
      console.error('vorrel 28: cannot tell whether the game is open in another tab: ' + e);
    }
    start();
  };

  // After a quit the page only shows that the progress is saved: another tab may play.
  Module.leaveTab = function () { release(); };

  // A page left for another keeps its lock while the browser holds it in its back-forward
  // cache: it lets go as it goes (its save is made by then), and starts afresh if it comes back.
  window.addEventListener('pagehide', function () { release(); });
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) location.reload();
  });
})();
