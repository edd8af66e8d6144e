// One copy of the game per storage: two tabs on the same save would each write their own
// progress over the other's, and the last to close would win without a word. The first tab holds
// a lock for as long as it plays; a second one says so and starts only once the first has gone
// (its save is made and stashed by then, see save_folder.js).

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

  // Pages served without https (other than from this computer) have no Web Locks: the page's
  // own lock is a claim in localStorage, which every tab of the site shares, renewed every second
  // by the tab that plays. Two tabs that claim at once both read the claim again after a while:
  // the one that was written last plays. A claim that is not renewed may be a hidden tab's,
  // whose timers the browser slows down: it is asked on a channel first, and taken over only
  // when no one answers (a tab that crashed, or was killed with its page).
  var CLAIM_SETTLE_MS = 250;
  var CLAIM_RENEW_MS = 1000;
  var CLAIM_STALE_MS = 3000;
  var ANSWER_MS = 500;
  var RETRY_MS = 1000;

  function byClaim(name, start) {
    var key = name + ' playing';
    var me = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    var channel = typeof BroadcastChannel == 'function' ? new BroadcastChannel(name) : null;
    var playing = false;
    var answered = false;
    var next = null;
    var renew = null;

    function claimant() {
      try {
        var claim = JSON.parse(localStorage.getItem(key));
        return claim && typeof claim.id == 'string' && typeof claim.time == 'number' ? claim : null;
      } catch (e) {
        return null;
      }
    }
    function claim() { localStorage.setItem(key, JSON.stringify({ id: me, time: Date.now() })); }
    function later(step, ms) {
      clearTimeout(next);
      next = setTimeout(step, ms);
    }
    function wait() {
      sayOpenElsewhere();
      later(look, RETRY_MS);
    }
    function look() {
      if (playing) return;
      var other = claimant();
      if (!other || other.id === me) return take();
      if (Date.now() - other.time < CLAIM_STALE_MS) return wait();
      answered = false;
      if (channel) channel.postMessage('who plays?');
      later(function () { if (answered) wait(); else take(); }, ANSWER_MS);
    }
    function take() {
      claim();
      later(function () {
        var holder = claimant();
        if (!holder || holder.id !== me) return wait();
        playing = true;
        renew = setInterval(function () {
          var holder = claimant();
          if (!holder || holder.id === me) claim();
        }, CLAIM_RENEW_MS);
        Module.standingNotice(null);
        Module.notice('Loading…');
        start();
      }, CLAIM_SETTLE_MS);
    }

    if (channel) {
      channel.onmessage = function (e) {
        if (e.data === 'who plays?' && playing) channel.postMessage('playing');
        if (e.data === 'playing') answered = true;
      };
    }
    // The tab that played has gone: look at once rather than at the next retry.
    window.addEventListener('storage', function (e) {
      if (e.key === key && e.newValue === null && !playing) later(look, 0);
    });
    release = function () {
      if (!playing) return;
      playing = false;
      clearInterval(renew);
      var holder = claimant();
      if (holder && holder.id === me) localStorage.removeItem(key);
    };
    look();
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
      if (window.localStorage) return byClaim(name, start);
    } catch (e) {
      console.error('vorrel 28: cannot tell whether the game is open in another tab: ' + e);
    }
    start();
  };

  // After a quit the page only shows that the progress is saved: another tab may play.
  Module.leaveTab = function () { release(); };

  // A page left for another keeps its lock while the browser holds it in its back-forward
  // cache: it lets go as it goes, once its save is made (save_folder.js calls leaveTab then), and
  // starts afresh if it comes back.
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) location.reload();
  });
})();
