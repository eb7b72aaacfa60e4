#!/usr/bin/python3
"""The real program driven by keys alone, as a screen-reader user drives it, and what Orca says.

    orca_test.py LOCALE PROGRAM FILES [TRIES]

Runs on an X display with a window manager and a session bus (tests/orca_test.sh starts them).
Starts Orca (speech and braille devices off: what it would speak is read from its debug log, the
SPEECH OUTPUT lines) and PROGRAM under LOCALE, then follows the table of steps below: each step
presses keys and waits for what Orca must say next. First the folder chooser is opened and closed
TRIES times (20 unless given), by Esc, by Return with the file-name completion showing and by a click on its
button, and each time the focus must be spoken back on the button that opened it, with the main
window active. Then the four steps over a small tree in which twelve files cannot be copied (a file
stands where their extension's folder must go): the chosen folders heard on their buttons, the
count after listing, the closing message, and the twelfth failed file read line by line in the
details. With FILES above 0, a run over a tree of FILES files follows: the list is entered and
spoken at once, the progress bar sends few value changes, and the closing message is spoken
within a few seconds of its box appearing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from datetime import datetime

import pyatspi

# Qt's own texts as each locale shows them (mnemonics left out, as Orca speaks them).
QT_TEXTS = {
    "zh_CN.UTF-8": {"choose": "选择(C)", "show_details": "显示详情..."},
    "en_US.UTF-8": {"choose": "Choose", "show_details": "Show Details..."},
}
SOURCE_PROMPT = "选择您要处理文件的目录"
DESTINATION_PROMPT = "请选择您要分类保存的目的文件夹"
MESSAGE_TITLE = "信息："
BLOCKED = 12  # files whose extension's folder is blocked in the small tree
# How long after its box appears the closing message must be spoken, and how long after Tab the
# list with its current item.
MESSAGE_WITHIN_S = 5.0
LIST_WITHIN_S = 1.0
# At most this many value changes of the progress bar may reach Orca in one run.
VALUE_CHANGES_AT_MOST = 300


def fail(what):
    print(f"FAIL: {what}")
    sys.exit(1)


# Starts Orca with the files it writes (its debug log) line-buffered, so that what it speaks can be
# read while it runs; Orca itself is untouched.
ORCA_LAUNCHER = """
import builtins, sys
real_open = builtins.open
def open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if "w" in mode and "b" not in mode and buffering == -1:
        buffering = 1
    return real_open(file, mode, buffering, *args, **kwargs)
builtins.open = open_line_buffered
sys.argv[0] = "/usr/bin/orca"
with real_open(sys.argv[0]) as source:
    code = compile(source.read(), sys.argv[0], "exec")
exec(code)
"""


class Orca:
    """Orca, started on the session's accessibility bus, and what it has spoken."""

    SPOKEN = re.compile(r"(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\{", re.S)

    def __init__(self, work):
        self.log = os.path.join(work, "orca.log")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-c", ORCA_LAUNCHER, "--disable", "speech", "--disable",
             "braille", "--debug-file", self.log],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for("Orca to start", lambda: "ORCA: ATSPI registry initialized." in self.text(),
                      30)
        # The registry tells the applications that start from now on what Orca listens to; one
        # that starts within a moment of Orca may miss it, as a user never sees.
        time.sleep(5)

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Every utterance so far: (seconds of the day, text)."""
        return [(int(h) * 3600 + int(m) * 60 + float(s), u)
                for h, m, s, u in self.SPOKEN.findall(self.text())]

    def value_changes(self):
        return len(re.findall(r"EVENT MANAGER: object:property-change:accessible-value for",
                              self.text()))

    @staticmethod
    def wait_for(what, found, timeout):
        end = time.time() + timeout
        while time.time() < end:
            result = found()
            if result:
                return result
            time.sleep(0.05)
        fail(f"{what}: not within {timeout} s")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def now_of_day():
    t = datetime.now()
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)


def windows(title_pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern],
                         capture_output=True, text=True).stdout.split()
    return out


def active_window():
    return subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                          text=True).stdout.strip()


def accessible_child(root, role, name):
    def walk(acc):
        try:
            yield acc
            for i in range(acc.childCount):
                c = acc.getChildAtIndex(i)
                if c is not None:
                    yield from walk(c)
        except Exception:
            return

    for acc in walk(root):
        try:
            if acc.getRoleName() == role and acc.name == name:
                return acc
        except Exception:
            pass
    return None


def click_accessible(app, role, name):
    """Clicks, with the pointer, the object of this role and name."""
    acc = Orca.wait_for(f"{role} '{name}'", lambda: accessible_child(app, role, name), 10)
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def make_tree(root, files, per_folder=500):
    for n in range(files):
        folder = os.path.join(root, f"{n // per_folder:04d}")
        if n % per_folder == 0:
            os.makedirs(folder)
        open(os.path.join(folder, f"f{n:06d}.txt"), "w").close()


class Session:
    def __init__(self, locale, program, work):
        self.texts = QT_TEXTS[locale]
        self.work = work
        self.orca = Orca(work)
        env = dict(os.environ, LANG=locale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            env.pop(variable, None)
        # Started in the scratch folder, where the folder chooser opens, with little in it.
        self.program_log = open(os.path.join(work, "program.log"), "w")
        self.program = subprocess.Popen([os.path.abspath(program)], env=env, cwd=work,
                                        stdout=self.program_log, stderr=subprocess.STDOUT)
        self.main = Orca.wait_for("the main window", lambda: (windows("^OrvaneV1\\.0") or [None])[0],
                                  20)
        desktop = pyatspi.Registry.getDesktop(0)
        self.app = Orca.wait_for("the program on the accessibility bus", lambda: next(
            (desktop.getChildAtIndex(i) for i in range(desktop.childCount)
             if desktop.getChildAtIndex(i) is not None and
             desktop.getChildAtIndex(i).name == os.path.basename(program)), None), 20)
        self.mark = 0

    def expect(self, what, pattern, timeout=10, since=None):
        """The first utterance after the mark (or `since`) that matches: (time, text)."""
        start = self.mark if since is None else since
        regex = re.compile(pattern, re.S)

        def found():
            # What is said in one go may come in several utterances: each is read with those
            # before it since the mark.
            spoken = self.orca.spoken()[start:]
            for k, (t, u) in enumerate(spoken):
                for first in range(k, max(k - 4, -1), -1):
                    joined = "\n".join(u for _, u in spoken[first:k + 1])
                    if regex.search(joined):
                        return t, joined
            return None

        end = time.time() + timeout
        while time.time() < end:
            hit = found()
            if hit:
                return hit
            time.sleep(0.05)
        said = [u for _, u in self.orca.spoken()[start:]]
        fail(f"{what}: Orca did not say /{pattern}/ within {timeout} s; it said {said}")

    def set_mark(self):
        self.mark = len(self.orca.spoken())

    def dialog_open(self, title):
        return Orca.wait_for(f"the dialog '{title}'", lambda: windows(f"^{title}$"), 15)[0]

    def main_active(self):
        Orca.wait_for("the main window to be active", lambda: active_window() == self.main, 5)

    def choose(self, prompt, folder, close="return"):
        """From a focused chooser button: opens the chooser, picks `folder`, closes it."""
        key("space")
        self.dialog_open(prompt)
        self.set_mark()
        if close == "escape":
            key("Escape")
        else:
            type_text(folder)
            if close == "click":
                # A first click where the completion shows only closes the completion.
                for _ in range(2):
                    click_accessible(self.app, "push button", self.texts["choose"])
                    if self.closed(prompt, 3):
                        break
            else:
                key("Return")
        Orca.wait_for("the chooser to close", lambda: self.closed(prompt), 15)

    def closed(self, prompt, within=0.0):
        end = time.time() + within
        while True:
            if not windows(f"^{prompt}$"):
                return True
            if time.time() >= end:
                return False
            time.sleep(0.1)

    def stop(self):
        if self.program.poll() is None:
            self.program.terminate()
            self.program.wait()
        self.orca.stop()


def run(locale, program, files, tries):
    # Short names: every character of a path is typed into the chooser, and each keystroke goes
    # through Orca.
    work = tempfile.mkdtemp(prefix="o", dir="/tmp")
    session = None
    try:
        small, dst = os.path.join(work, "s"), os.path.join(work, "d")
        # A sibling of the same beginning, so that the chooser's completion shows both.
        os.makedirs(os.path.join(work, "s2"))
        os.makedirs(os.path.join(small, "sub"))
        for i in range(BLOCKED):
            open(os.path.join(small, "sub", f"blocked{i:02d}.dat"), "w").close()
        for name in ("a.txt", "b.jpg", "README"):
            open(os.path.join(small, name), "w").close()
        os.makedirs(dst)
        open(os.path.join(dst, "dat"), "w").close()  # where dat/ must go
        listed_small = BLOCKED + 3

        session = Session(locale, program, work)
        s = session
        s.expect("the first focus", r"^选择原始目录 push button", 20)

        # The focus comes home after every way of closing the chooser.
        ways = ["escape", "return", "click"]
        for attempt in range(tries):
            way = ways[attempt % 3]
            s.choose(SOURCE_PROMPT, small, way)
            s.expect(f"focus after the chooser closed by {way} (try {attempt + 1})",
                     r"^选择原始目录 push button")
            s.main_active()
        print(f"ok: the focus was spoken on 选择原始目录 after {tries} of {tries} closings of the "
              "chooser")

        # The table of steps: what is pressed, then what Orca must say.
        steps = [
            ("choose the source", lambda: s.choose(SOURCE_PROMPT, small),
             rf"^选择原始目录 push button.*{re.escape(small)}"),
            ("to 提取文件名", lambda: key("shift+Tab"), r"^提取文件名 push button"),
            ("list", lambda: key("space"), rf"已列出 {listed_small} 个文件"),
            ("to 保存到...", lambda: key("shift+Tab"), r"^保存到\.\.\. push button"),
            ("choose the destination", lambda: s.choose(DESTINATION_PROMPT, dst),
             rf"^保存到\.\.\. push button.*{re.escape(dst)}"),
            ("to the check box", lambda: key("shift+Tab"), r"^直接删除原始分类前文件"),
            ("to 立即开始分类", lambda: key("shift+Tab"), r"^立即开始分类 push button"),
            ("sort", lambda: key("space"), rf"分类完成，但有 {BLOCKED} 个文件未能复制或移动"),
            ("to the details button", lambda: key("Tab"),
             rf"^{re.escape(s.texts['show_details'])} push button"),
            ("show the details", lambda: key("space"), r"."),
            ("into the details", lambda: key("Tab"), r"详细信息"),
        ]
        for what, action, pattern in steps:
            s.set_mark()
            action()
            s.expect(what, pattern, 30)
        # Down, line by line: every blocked file is read, the eleventh and twelfth among them
        # (the message names the first ten only).
        s.set_mark()
        for _ in range(2 * BLOCKED + 8):  # each entry may wrap onto a second line
            key("Down")
        for i in range(BLOCKED):
            s.expect("a line of the details", rf"blocked{i:02d}\.dat")
        print(f"ok: the details read line by line, all {BLOCKED} failed files")
        s.set_mark()
        key("Escape")
        s.expect("focus after the message box", r"^立即开始分类 push button")
        s.main_active()

        if files > 0:
            long_run(s, work, files, dst)
        print(f"ok ({locale}): names, chosen paths, the count, the closing message and the "
              "details spoken; the focus spoken after every dialog")
    finally:
        if session:
            session.stop()
        # ORVANE_ORCA_LOG=FILE keeps Orca's log there, to see what it heard and said.
        if os.environ.get("ORVANE_ORCA_LOG") and os.path.exists(os.path.join(work, "orca.log")):
            shutil.copy(os.path.join(work, "orca.log"), os.environ["ORVANE_ORCA_LOG"])
        shutil.rmtree(work, ignore_errors=True)


def long_run(s, work, files, dst):
    big, dst2 = os.path.join(work, "b"), os.path.join(work, "e")
    made = time.time()
    make_tree(big, files)
    os.makedirs(dst2)
    print(f"tree of {files} files made in {time.time() - made:.1f} s")
    # From 立即开始分类: Tab to 选择框1, 保存到..., 提取文件名, 选择原始目录.
    s.set_mark()
    key("Tab", "Tab", "Tab", "Tab")
    s.expect("to 选择原始目录", r"^选择原始目录 push button")
    s.choose(SOURCE_PROMPT, big)
    s.expect("the big source chosen", rf"^选择原始目录 push button.*{re.escape(big)}")
    s.set_mark()
    key("shift+Tab", "space")
    s.expect("the count after the long listing", rf"已列出 {files} 个文件", 120)
    # Into the list: its name and the current item, at once.
    key("Tab")
    s.expect("back to 选择原始目录", r"^选择原始目录 push button")
    s.set_mark()
    pressed = now_of_day()
    key("Tab")
    said, _ = s.expect("the list", r"/b/|原始目录中的文件", 10)
    if said - pressed > LIST_WITHIN_S:
        fail(f"the list was spoken {said - pressed:.2f} s after Tab")
    print(f"ok: the list of {files} spoken {said - pressed:.2f} s after Tab")
    # To 保存到... (Tab: 立即开始分类 is still enabled, 选择框1, 保存到...).
    s.set_mark()
    key("Tab", "Tab", "Tab")
    s.expect("to 保存到...", r"^保存到\.\.\. push button")
    s.choose(DESTINATION_PROMPT, dst2)
    s.expect("the second destination", rf"^保存到\.\.\. push button.*{re.escape(dst2)}")
    s.set_mark()
    key("shift+Tab", "shift+Tab")
    s.expect("to 立即开始分类", r"^立即开始分类 push button")
    values_before = s.orca.value_changes()
    s.set_mark()
    started = time.time()
    key("space")
    appeared = Orca.wait_for("the closing message box", lambda: windows(f"^{MESSAGE_TITLE}$") and
                             now_of_day(), 300)
    run_seconds = time.time() - started
    spoken_at, _ = s.expect("the closing message", r"恭喜您，分类完成", 60)
    values = s.orca.value_changes() - values_before
    delay = spoken_at - appeared
    print(f"run of {files} files: {run_seconds:.1f} s; {values} value changes reached Orca; "
          f"the closing message spoken {delay:.2f} s after its box appeared")
    if delay > MESSAGE_WITHIN_S:
        fail(f"the closing message was spoken {delay:.2f} s after its box appeared")
    if values > VALUE_CHANGES_AT_MOST:
        fail(f"{values} value changes of the progress bar reached Orca")
    s.set_mark()
    key("Return")
    s.expect("focus after the long run's message", r"^立即开始分类 push button")
    s.main_active()


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in QT_TEXTS:
        print(__doc__)
        sys.exit(2)
    run(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) == 5 else 20)


if __name__ == "__main__":
    main()
