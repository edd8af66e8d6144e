"""Copies the game's assets for the page with each 16-bit PCM sound packed: its samples as the
difference from the one before, all high bytes, then all low bytes. gzip (as web servers send
it) then takes the sounds to a third of their size instead of four fifths; web/sounds.js puts
every one back, byte for byte, before the game starts. Other files are copied as they are.
Usage: web_sounds.py <assets folder> <folder to write>"""
import os
import struct
import sys

PACKED = ".packed"


def samples_at(data):
    """Where the samples of a plain 16-bit PCM WAV lie (offset, length in bytes), or None."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    at, pcm16 = 12, False
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if kind == b"fmt " and size >= 16 and body + 16 <= len(data):
            pcm16 = struct.unpack_from("<H", data, body)[0] == 1 and struct.unpack_from("<H", data, body + 14)[0] == 16
        elif kind == b"data":
            return (body, min(size, len(data) - body) & ~1) if pcm16 else None
        at = body + size + (size & 1)
    return None


def pack(data):
    found = samples_at(data)
    if not found:
        return None
    start, length = found
    high, low, previous = bytearray(), bytearray(), 0
    for (sample,) in struct.iter_unpack("<h", data[start:start + length]):
        step = (sample - previous) & 0xFFFF
        previous = sample
        high.append(step >> 8)
        low.append(step & 0xFF)
    return struct.pack("<II", start, length) + data[:start] + bytes(high) + bytes(low) + data[start + length:]


def write_if_changed(path, data, kept):
    """Leaves a file that is already right alone, so that the build does not link again."""
    kept.add(path)
    if os.path.isfile(path) and open(path, "rb").read() == data:
        return
    with open(path, "wb") as f:
        f.write(data)


def main():
    source, target = sys.argv[1], sys.argv[2]
    kept = set()
    for folder, _, files in os.walk(source):
        out = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(out, exist_ok=True)
        for name in files:
            data = open(os.path.join(folder, name), "rb").read()
            packed = pack(data) if name.endswith(".wav") else None
            if packed is None:
                write_if_changed(os.path.join(out, name), data, kept)
            else:
                write_if_changed(os.path.join(out, name + PACKED), packed, kept)
    for folder, _, files in os.walk(target):
        for name in files:
            if os.path.join(folder, name) not in kept:
                os.remove(os.path.join(folder, name))


if __name__ == "__main__":
    main()
