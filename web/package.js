// The package of the game's files (index.data) must have come whole before the game starts: a
// transfer cut short still ends as a download, and every file past the cut would be empty. Its
// files lie end to end, so their sizes add up to the package's own (loading.js has it).
Module.preRun = [].concat(Module.preRun || [], function () {
  addOnPreMain(function () {
    var expected = Module.packageSize;
    var arrived = bytesUnder('/assets') + bytesUnder('/fonts');
    if (expected && arrived !== expected) {
      abort('index.data came cut short (' + arrived + ' of ' + expected + ' bytes)');
    }
  });
});

function bytesUnder(folder) {
  var total = 0;
  FS.readdir(folder).forEach(function (name) {
    if (name === '.' || name === '..') return;
    var path = folder + '/' + name;
    var stat = FS.stat(path);
    total += FS.isDir(stat.mode) ? bytesUnder(path) : stat.size;
  });
  return total;
}
