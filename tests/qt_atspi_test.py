#!/usr/bin/python3
"""The real program's dialogs as a screen reader reads them, through AT-SPI.

    qt_atspi_test.py dialogs LOCALE PROGRAM
    qt_atspi_test.py details LOCALE DETAILS-BOX

Runs on an X display with a session bus (tests/qt_atspi_test.sh starts both). `dialogs` starts
PROGRAM under LOCALE, checks the main window's own texts, opens the folder chooser with
原始目录按钮, checks its labels and buttons, chooses an empty folder, extracts its file names and
checks the message box that says there are none. `details` starts orvane_details_box, opens the
details of its message box and reads them back. Qt's own texts are expected in LOCALE's language,
the program's own texts in Chinese whatever LOCALE is.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

# Qt's own texts as each locale shows them (Qt's translations, mnemonics left out as a screen reader
# reads them). A text of another locale's column must not show.
QT_TEXTS = {
    "zh_CN.UTF-8": {
        "chooser_labels": ["查找范围：", "目录：", "文件类型："],
        "chooser_buttons": ["选择(C)", "取消"],
        "ok": "确定",
        "show_details": "显示详情...",
    },
    "C.UTF-8": {
        "chooser_labels": ["Look in:", "Directory:", "Files of type:"],
        "chooser_buttons": ["Choose", "Cancel"],
        "ok": "OK",
        "show_details": "Show Details...",
    },
}

# The program's own texts, the same in every locale.
MAIN_BUTTONS = ["选择原始目录", "提取文件名", "保存到...", "立即开始分类"]
CHECK_BOX = "直接删除原始分类前文件！(复选此项，则直接移动分类；否则，复制分类，原文件不动)"
SOURCE_PROMPT = "选择您要处理文件的目录"
MESSAGE_TITLE = "信息："
NO_FILES = "该目录下没有任何文件！"


def fail(what):
    print(f"FAIL: {what}")
    sys.exit(1)


def walk(acc):
    """Every object under acc, acc first; objects that vanish while read are left out."""
    try:
        yield acc
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                yield from walk(child)
    except Exception:  # the object went away (a dialog closing)
        return


def role_and_name(acc):
    try:
        return acc.getRoleName(), acc.name
    except Exception:
        return None, None


def wait_for(what, find, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail(f"{what} did not appear")


def application(name):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and role_and_name(app)[1] == name:
                return app
        return None

    return wait_for(f"the application {name}", find)


def child(root, role, name):
    """The first object under root of this role and name, or None."""
    for acc in walk(root):
        if role_and_name(acc) == (role, name):
            return acc
    return None


def wait_child(root, role, name):
    return wait_for(f"{role} '{name}'", lambda: child(root, role, name))


def names(root, role):
    return [role_and_name(acc)[1] for acc in walk(root) if role_and_name(acc)[0] == role]


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    fail(f"no press action on '{acc.name}' ({[action.getName(i) for i in range(action.nActions)]})")


def expect_texts(where, found, expected, others):
    for text in expected:
        if text not in found:
            fail(f"{where}: '{text}' missing from {found}")
    for text in others:
        if text in found:
            fail(f"{where}: '{text}' shown in another locale's language: {found}")


def start(locale, command):
    # The accessibility bus and its registry, started on the session bus when first asked for,
    # are up before the program looks for them.
    pyatspi.Registry.getDesktop(0).childCount
    env = dict(os.environ, LANG=locale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(variable, None)
    return subprocess.Popen(command, env=env)


def other_locales(locale, key):
    return [t for other, texts in QT_TEXTS.items() if other != locale for t in texts[key]]


def dialogs(locale, program):
    texts = QT_TEXTS[locale]
    empty = tempfile.mkdtemp(prefix="orvane-atspi-")
    process = start(locale, [program])
    try:
        app = application(os.path.basename(program))
        main = wait_for("the main window", lambda: next(
            (acc for acc in walk(app) if (role_and_name(acc)[1] or "").startswith("OrvaneV1.0")),
            None))
        expect_texts("main window", names(main, "push button"), MAIN_BUTTONS, [])
        expect_texts("main window", names(main, "check box"), [CHECK_BOX], [])

        press(wait_child(main, "push button", "选择原始目录"))
        chooser = wait_child(app, "dialog", SOURCE_PROMPT)
        wait_child(chooser, "push button", texts["chooser_buttons"][0])
        expect_texts("folder chooser", names(chooser, "label"), texts["chooser_labels"],
                     other_locales(locale, "chooser_labels"))
        expect_texts("folder chooser", names(chooser, "push button"), texts["chooser_buttons"],
                     other_locales(locale, "chooser_buttons"))

        field = next((acc for acc in walk(chooser) if role_and_name(acc)[0] == "text"), None)
        if field is None:
            fail("the folder chooser has no file-name field")
        field.queryEditableText().setTextContents(empty)
        press(child(chooser, "push button", texts["chooser_buttons"][0]))
        wait_for("the chooser to close",
                 lambda: True if child(app, "dialog", SOURCE_PROMPT) is None else None)

        extract = child(main, "push button", "提取文件名")
        wait_for("提取文件名 enabled",
                 lambda: True if extract.getState().contains(pyatspi.STATE_ENABLED) else None)
        press(extract)
        box = wait_child(app, "alert", MESSAGE_TITLE)
        wait_child(box, "label", NO_FILES)
        expect_texts("message box", names(box, "push button"), [texts["ok"]],
                     [t["ok"] for other, t in QT_TEXTS.items() if other != locale])
        press(child(box, "push button", texts["ok"]))
        wait_for("the message box to close",
                 lambda: True if child(app, "alert", MESSAGE_TITLE) is None else None)
        if process.poll() is not None:
            fail(f"the program ended with {process.returncode}")
    finally:
        process.terminate()
        process.wait()
        os.rmdir(empty)
    print(f"ok: under {locale} the chooser reads {texts['chooser_labels']} "
          f"{texts['chooser_buttons']}, the message box '{texts['ok']}'")


def details(locale, details_box):
    texts = QT_TEXTS[locale]
    message = "分类完成，但有 3 个文件未能复制或移动，它们仍在原处。"
    long_folder = "/媒体/移动硬盘/" + "/".join(f"第{i}层文件夹名称很长很长" for i in range(12))
    entries = [f"{long_folder}/照片 {i:04d}.JPG" for i in range(3)]
    process = start(locale, [details_box, message, "\n".join(entries)])
    try:
        app = application(os.path.basename(details_box))
        box = wait_child(app, "alert", MESSAGE_TITLE)
        wait_child(box, "label", message)
        expect_texts("message box", names(box, "push button"), [texts["ok"], texts["show_details"]],
                     [t["show_details"] for other, t in QT_TEXTS.items() if other != locale])

        def details_text():
            for acc in walk(box):
                if role_and_name(acc)[0] == "text" and \
                        acc.getState().contains(pyatspi.STATE_SHOWING):
                    return acc.queryText().getText(0, -1)
            return None

        if details_text() is not None:
            fail("the details show before they are asked for")
        press(child(box, "push button", texts["show_details"]))

        shown = wait_for("the details", details_text)
        if shown.splitlines() != entries:
            fail(f"the details read {shown!r}, expected {entries!r}")
        press(child(box, "push button", texts["ok"]))
        try:
            code = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("the program did not end when its message box was closed")
        if code != 0:
            fail(f"exit code {code}")
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait()
    print(f"ok: under {locale} the details ({len(entries)} paths of {len(entries[0])} characters) "
          "read back whole")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("dialogs", "details") or \
            sys.argv[2] not in QT_TEXTS:
        print(__doc__)
        sys.exit(2)
    {"dialogs": dialogs, "details": details}[sys.argv[1]](sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
