"""The browser zip as a player's web site holds it: unpacked into a sub-path of a static
server, played in headless chromium (menu, "new", a tower, a wave), reloaded in the middle of
the wave, and "continue" must bring the tower back.
Usage: python3 tests/release/web_zip_test.py <zip>"""
import os
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser_test as game  # noqa: E402
from devtools import Browser, Server  # noqa: E402

SUB_PATH = "friends/games/vorrel28"


def unpack(zip_path, root):
    """The zip's files, as they lie at its root, into the sub-path; gives that folder."""
    site = os.path.join(root, SUB_PATH)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(site)
    return site


def main():
    root = tempfile.mkdtemp(prefix="vorrel-web-zip-")
    site = unpack(sys.argv[1], root)
    for name in ("index.html", "loading.js", "page.css", "index.js", "index.wasm", "index.data", "LICENSE",
                 "fonts/LiberationSans-LICENSE.txt"):
        game.check(os.path.isfile(os.path.join(site, name)), "the zip holds " + name)
    server = Server(root)
    browser = Browser(1200, 900)
    try:
        tower = game.play_into_a_wave(browser, server.url + SUB_PATH + "/")
        browser.reload()
        game.continue_shows(browser, [(game.FLOOR_TILE, tower)],
                            "under %s, a reload in the middle of a wave keeps the tower" % SUB_PATH)
    except (AssertionError, TimeoutError, RuntimeError) as error:
        game.check(False, str(error))
        print("page console:\n  " + "\n  ".join(browser.console[-20:]))
    finally:
        browser.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (len(game.passed), len(game.failures)))
    return 1 if game.failures else 0


if __name__ == "__main__":
    sys.exit(main())
