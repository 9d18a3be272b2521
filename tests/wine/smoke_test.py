#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The portable Windows program from the ZIP, under Wine on Xvfb and openbox, driven by keys and
clicks through xdotool as a person would, beside the Linux build driven the same way.

usage: smoke_test.py ZIP LINUX_KADRIX WORK_FOLDER

Checks: the program starts with no files beside it and shows "Kadrix" at its designed size;
creates Kadrix.dat and kadrix.ini beside itself; a film added through "Добавить" is the same
451-byte record the Linux build writes for the same keys; the HTML page exported through
"Сохранить в HTML" is byte for byte the Linux build's; a catalogue under a Cyrillic path opens
from the command line; the settings end in Windows-1251 with CR LF line ends. Exit code 0 when
all hold; each failure is printed."""
import os
import shutil
import subprocess
import sys
import time
import zipfile

MAIN_SIZE = (804, 309)            # the main window's client area, as designed
ADD = (720, 76)                   # "Добавить"
EXPORT = (720, 196)               # "Сохранить в HTML"
EXPORT_SAVE = (160, 220)          # "Сохранить" in the export dialog
EXPORT_CLOSE = (257, 220)         # "Закрыть" there
RECORD_BYTES = 451
WINE = "/usr/lib/wine/wine64"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_until(done, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.1)
    return done()


class Display:
    """Xvfb on a free display, openbox, and a keyboard map with the Russian letters."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 10)
        self.run("setxkbmap", "-layout", "us,ru")

    def run(self, *arguments):
        result = subprocess.run(arguments, env=self.env, capture_output=True, text=True, timeout=30)
        return result.stdout.strip()

    def xdo(self, *arguments):
        return self.run("xdotool", *arguments)

    def window(self, caption, seconds=20):
        found = []

        def look():
            found[:] = [w for w in self.xdo("search", "--onlyvisible", "--name", "^" + caption + "$").split() if w]
            return bool(found)
        wait_until(look, seconds)
        return found[-1] if found else ""

    def gone(self, caption, seconds=20):
        return wait_until(lambda: not self.xdo("search", "--onlyvisible", "--name", "^" + caption + "$"), seconds)

    def size(self, window):
        shell = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", window).splitlines()
                     if "=" in line)
        return int(shell.get("WIDTH", 0)), int(shell.get("HEIGHT", 0))

    def click(self, window, point):
        self.xdo("windowactivate", "--sync", window)
        self.xdo("mousemove", "--window", window, str(point[0]), str(point[1]), "click", "1")
        time.sleep(0.3)

    def keys(self, *keys):
        for key in keys:
            self.xdo("key", "--clearmodifiers", key)
            time.sleep(0.2)

    def type(self, text):
        self.xdo("type", "--delay", "60", text)
        time.sleep(0.3)

    def close(self):
        for process in (self.wm, self.server):
            process.terminate()
            process.wait(5)


class Program:
    """One build of Kadrix started from its own folder: `command` + arguments, paths as it names them."""

    def __init__(self, display, folder, command, native, env):
        self.display, self.folder, self.command, self.native, self.env = display, folder, command, native, env
        self.process = None

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def start(self, *arguments):
        self.process = subprocess.Popen(self.command + list(arguments), cwd=self.folder, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.display.window("Kadrix", 90)

    def stop(self, window):
        self.display.xdo("windowactivate", "--sync", window)
        self.display.keys("alt+F4")
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return False
        return True


def add_film_and_export(program, title):
    """Adds a film by its title alone and exports every column as an HTML page, as a person would:
    the buttons clicked, the title and the page's name typed. The page's path, as Kadrix names it."""
    d = program.display
    main = program.start()
    if not check(bool(main), f"{program.native}: the main window \"Kadrix\" appears"):
        return False
    check(d.size(main) == MAIN_SIZE, f"{program.native}: the main window is {MAIN_SIZE[0]}x{MAIN_SIZE[1]}"
          f" (seen {d.size(main)[0]}x{d.size(main)[1]})")
    d.click(main, ADD)
    editor = d.window("Добавить запись")
    if not check(bool(editor), f"{program.native}: \"Добавить запись\" opens"):
        return False
    d.type(title)
    d.keys("Return")
    check(d.gone("Добавить запись"), f"{program.native}: Enter saves the film and closes the editor")
    d.click(main, EXPORT)
    dialog = d.window("Сохранить в HTML")
    if not check(bool(dialog), f"{program.native}: the export dialog opens"):
        return False
    d.click(dialog, EXPORT_SAVE)
    time.sleep(2)   # the save dialog, Qt's own, takes the typed name
    page = program.path("page.htm") if program.native == "Linux" else "Z:" + program.path("page.htm").replace("/", "\\")
    d.type(page)
    d.keys("Return")
    wait_until(lambda: os.path.exists(program.path("page.htm")), 20)
    time.sleep(1)
    exported = d.window("Сохранить в HTML")
    if exported:
        d.click(exported, EXPORT_CLOSE)
    d.gone("Сохранить в HTML", 10)
    check(program.stop(main), f"{program.native}: Alt+F4 ends the program")
    return True


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def settings_are_windows_1251_crlf(data, what):
    if not check(data is not None, f"{what}: kadrix.ini exists"):
        return
    check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"),
          f"{what}: every line of kadrix.ini ends with CR LF")
    try:
        data.decode("cp1251")
        check(True, f"{what}: kadrix.ini reads as Windows-1251")
    except UnicodeDecodeError:
        check(False, f"{what}: kadrix.ini reads as Windows-1251")


def main():
    zip_path, linux_program, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.environ.get("WINEPREFIX") or os.path.join(work, "wine-prefix")
    display = Display()
    display.env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        # The program alone in an empty folder, as a person unpacks it.
        windows = os.path.join(work, "windows")
        os.makedirs(windows)
        with zipfile.ZipFile(zip_path) as archive:
            with archive.open("Kadrix.exe") as source, open(os.path.join(windows, "Kadrix.exe"), "wb") as target:
                shutil.copyfileobj(source, target)
        check(os.listdir(windows) == ["Kadrix.exe"], "Windows: Kadrix.exe starts alone in its folder")
        subprocess.run([WINE, "wineboot", "-i"], env=display.env, capture_output=True, timeout=600)
        linux = os.path.join(work, "linux")
        os.makedirs(linux)
        shutil.copy(linux_program, os.path.join(linux, "kadrix"))

        win = Program(display, windows, [WINE, os.path.join(windows, "Kadrix.exe")], "Windows", display.env)
        home = os.path.join(work, "home")
        linux_env = dict(display.env, QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=work,
                         XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                         XDG_CACHE_HOME=os.path.join(home, "cache"))
        lin = Program(display, linux, [os.path.join(linux, "kadrix")], "Linux", linux_env)
        for program in (win, lin):
            add_film_and_export(program, "Solaris")

        check(os.path.exists(win.path("Kadrix.dat")), "Windows: Kadrix.dat is made beside Kadrix.exe")
        check(os.path.exists(win.path("kadrix.ini")), "Windows: kadrix.ini is made beside Kadrix.exe")
        record = read(win.path("Kadrix.dat"))
        check(record is not None and len(record) == RECORD_BYTES,
              f"Windows: the catalogue holds one {RECORD_BYTES}-byte record")
        check(record is not None and record == read(lin.path("Kadrix.dat")),
              "Windows: the record is byte for byte the Linux build's")
        page = read(win.path("page.htm"))
        check(page is not None and page == read(lin.path("page.htm")),
              "Windows: the HTML page is byte for byte the Linux build's")
        settings_are_windows_1251_crlf(read(win.path("kadrix.ini")), "Windows, first run")

        # A catalogue under a Cyrillic path, named on the command line with a drive letter and
        # backslashes.
        folder = win.path("Фильмы")
        os.makedirs(folder)
        shutil.copy(win.path("Kadrix.dat"), os.path.join(folder, "База.dat"))
        cyrillic = "Z:" + os.path.join(folder, "База.dat").replace("/", "\\")
        main_window = win.start(cyrillic)
        check(bool(main_window), "Windows: a catalogue under a Cyrillic path opens from the command line")
        if main_window:
            check(win.stop(main_window), "Windows: Alt+F4 ends the program")
        settings = read(win.path("kadrix.ini"))
        settings_are_windows_1251_crlf(settings, "Windows, Cyrillic catalogue")
        check(settings is not None and ("DBPath=" + cyrillic).encode("cp1251") in settings,
              "Windows: kadrix.ini names the Cyrillic catalogue in Windows-1251")
        check(read(os.path.join(folder, "База.dat")) == record, "Windows: the Cyrillic catalogue is left as it was")
    finally:
        display.close()
    print(f"{len(failures)} of the checks failed" if failures else "every check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
