// The sounds travel packed (scripts/web_sounds.py: each sample as the difference from the one
// before, high bytes then low bytes, which the server's gzip takes to a third). Before the game
// starts, every "x.wav.packed" under /assets becomes "x.wav" again, byte for byte. A file that
// does not unpack is a broken download: the game does not start, and the page says so.
Module.preRun = [].concat(Module.preRun || [], function () {
  addOnPreMain(function () { unpackFolder('/assets'); });
});

function unpackFolder(folder) {
  FS.readdir(folder).forEach(function (name) {
    if (name === '.' || name === '..') return;
    var path = folder + '/' + name;
    if (FS.isDir(FS.stat(path).mode)) return unpackFolder(path);
    if (!/\.wav\.packed$/.test(name)) return;
    try {
      FS.writeFile(path.slice(0, -'.packed'.length), unpackSound(FS.readFile(path)));
    } catch (e) {
      abort('index.data holds a sound that does not unpack (' + path + ': ' + e.message + ')');
    }
    FS.unlink(path);
  });
}

function unpackSound(packed) {
  var head = new DataView(packed.buffer, packed.byteOffset, 8);
  var start = head.getUint32(0, true), length = head.getUint32(4, true);
  var body = packed.subarray(8), count = length / 2;
  if (length % 2 || start + length > body.length) throw new Error('not a packed sound');
  var out = new Uint8Array(body.length);
  out.set(body.subarray(0, start));
  out.set(body.subarray(start + length), start + length);
  var high = body.subarray(start, start + count), low = body.subarray(start + count, start + length);
  for (var i = 0, sample = 0; i < count; i++) {
    sample = (sample + (high[i] << 8 | low[i])) & 0xffff;
    out[start + 2 * i] = sample & 0xff;
    out[start + 2 * i + 1] = sample >> 8;
  }
  return out;
}
