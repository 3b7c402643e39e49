#!/usr/bin/python3
"""Folion end to end: the real program on a real X server, driven with the
keyboard and the mouse, and checked through what a person would see (window
titles, dialogs, the tree, the status bar, files on disk).

    /usr/bin/python3 tests/e2e/test_folion.py BUILD_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, eventually, wait_for  # noqa: E402
from harness import FOLION, TOOL, Run, centre, click, drag, dump, private_env  # noqa: E402


GROUP_NAME = "Výlety Žďár"
PAGE_NAME = "Čtvrtek ráno"
PAGE_TEXT = "Příliš žluťoučký kůň\núpěl ďábelské ódy.\nTřetí řádek"


def main():
    run = Run()
    home = tempfile.mkdtemp(prefix="folion-home-")
    notes = os.path.join(home, "Poznámky")
    os.makedirs(notes)
    env = private_env(home)
    saved = os.path.join(notes, "deník.fld")
    legacy = os.path.join(notes, "starý.tsd")
    legacy_json = os.path.join(home, "legacy.json")
    with open(legacy_json, "w", encoding="utf-8") as f:
        json.dump({"groups": [
            {"name": "Zahrada", "pages": [{"name": "Jaro", "text": "sázet"},
                                          {"name": "Léto", "text": "zalévat"}]},
            {"name": "Dílna", "pages": [{"name": "Nářadí", "text": "pila"}]}]}, f,
            ensure_ascii=False)
    subprocess.run([TOOL, "import", legacy_json, legacy], check=True, timeout=30)

    try:
        with Desktop() as desk:
            import screenreader as sr
            try:
                scenario(run, desk, sr, env, saved, legacy)
                floating_toolbar_and_about(run, desk, sr, env)
                find_scenario(run, desk, sr, env, notes)
                exchange_scenario(run, desk, sr, env, notes)
                paste_scenario(run, desk, sr, env, notes)
                question_and_focus_picture(run, desk, sr, env, notes)
            except Exception:
                run.stopped_early(desk, "folion-e2e-failure.png",
                                  ("folion-1", "folion-2", "folion-find", "folion-paste",
                                   "folion-pasted", "folion-picture", "folion-exchange"), 4000)
    finally:
        shutil.rmtree(home, ignore_errors=True)

    return run.finish()


def start(desk, sr, env, args, name):
    proc = desk.launch([FOLION, *args], extra_env=env, name=name)
    app = wait_for("the program on the accessibility bus", lambda: sr.application(proc.pid), 20)
    return proc, app


def register_with_check_dialog(run, desk, sr, app, env, saved_dir):
    """A fresh desktop has no association yet: the check dialog comes first.
    Ticking the document type and OK hands .fld files to this program."""
    dialog = wait_for("the association check dialog",
                      lambda: sr.window(app, "Asociace typů souborů"), 15)
    run.check("a fresh desktop shows the association check dialog", dialog is not None)
    desk.wait_visible("Asociace typů souborů")
    check_dialog_hints(run, desk, "Asociace typů souborů", "the association check dialog")
    row = wait_for("the document type's row", lambda: sr.find(dialog, role="table cell",
                                                             name="FLD"), 10)
    ext = row.get_extents(0)
    # The row's check box sits at its left edge.
    desk.xdotool("mousemove", "--sync", str(ext.x + 10), str(ext.y + ext.height // 2))
    desk.xdotool("click", "1")
    click(desk, sr.find(dialog, role="push button", name="OK"))
    wait_for("the check dialog to close",
             lambda: sr.window(app, "Asociace typů souborů") is None, 10)
    xdg = {**os.environ, **env}
    default = subprocess.run(["xdg-mime", "query", "default", "application/x-folion-document"],
                             env=xdg, capture_output=True, text=True, timeout=30).stdout.strip()
    entry = os.path.join(env["XDG_DATA_HOME"], "applications", default)
    exec_line = ""
    if default and os.path.isfile(entry):
        with open(entry, encoding="utf-8") as f:
            exec_line = next((line for line in f if line.startswith("Exec=")), "")
    run.check("after OK the desktop opens Folion documents with this program",
              FOLION in exec_line, (default, exec_line))
    probe = os.path.join(saved_dir, "probe.fld")
    subprocess.run([TOOL, "new", probe], check=True, timeout=30)
    filetype = subprocess.run(["xdg-mime", "query", "filetype", probe], env=xdg,
                              capture_output=True, text=True, timeout=30).stdout.strip()
    os.remove(probe)
    run.check("the desktop types .fld files as Folion documents",
              filetype == "application/x-folion-document", filetype)


def no_check_dialog(run, sr, app, frame_title):
    wait_for("the main window", lambda: sr.window(app, frame_title), 15)
    time.sleep(1)
    run.check("once registered, the next start shows no check dialog",
              sr.window(app, "Asociace typů souborů") is None, sr.top_windows(app))


def tree_names(sr, frame):
    tree = sr.find(frame, role="tree")
    return [name for name, _, _ in sr.tree_cells(tree)]


def cell(sr, frame, name):
    tree = sr.find(frame, role="tree")
    for acc in sr.find_all(tree, role="table cell"):
        if acc.get_name() == name:
            return acc
    return None


MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x08, 0x10
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40


def window_hints(desk, title):
    """What the program asks of the window manager for the window of that
    title, and what the window manager (openbox) then allows."""
    pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in title) + "$"
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=desk.env,
                         capture_output=True, text=True, timeout=10).stdout.split()
    if not ids:
        return None
    out = subprocess.run(["xprop", "-id", ids[-1], "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                          "WM_NORMAL_HINTS"], env=desk.env, capture_output=True, text=True,
                         timeout=10).stdout
    hints = {"motif": None, "allowed": set(), "min": None, "max": None}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("_MOTIF_WM_HINTS") and "=" in line:
            hints["motif"] = [int(v, 16) for v in line.split("=", 1)[1].split(",")]
        elif line.startswith("_NET_WM_ALLOWED_ACTIONS") and "=" in line:
            hints["allowed"] = {a.strip() for a in line.split("=", 1)[1].split(",")}
        elif line.startswith("program specified minimum size:"):
            hints["min"] = line.split(":", 1)[1].strip()
        elif line.startswith("program specified maximum size:"):
            hints["max"] = line.split(":", 1)[1].strip()
    return hints


def check_dialog_hints(run, desk, title, what):
    """A dialog of fixed size with only a close box: the program asks for no
    minimise or maximise button and no resizing. (Openbox keeps its own
    minimise button on every window but menus and toolbars, whatever a
    program asks; what it allows is checked here.)"""
    hints = wait_for(f"the hints of {what}", lambda: window_hints(desk, title), 10)
    motif = hints["motif"] or [0, 0, 0]
    asked = (motif[0] & 1 and not motif[1] & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE)
             and motif[0] & 2 and not motif[2] & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE))
    run.check(f"{what} asks for a close box only, no minimise or maximise", bool(asked),
              hints["motif"])
    run.check(f"{what} has a fixed size", hints["min"] is not None and hints["min"] == hints["max"],
              (hints["min"], hints["max"]))
    allowed = hints["allowed"]
    run.check(f"{what} can be closed and moved, not resized or maximised",
              {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"} <= allowed
              and not allowed & {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT"}, sorted(allowed))


def focus(desk, sr, frame):
    """Clicks the status bar, which gives the window the focus and nothing else."""
    def active():
        if sr.has_state(frame, "active"):
            return True
        click(desk, sr.find(frame, role="status bar"))
        return False
    wait_for("the window to be active", active, 10, interval=0.5)


def status_text(sr, frame):
    bar = sr.find(frame, role="status bar")
    return bar.get_name() if bar else None


def undo_checks(run, desk, sr, frame, text_box):
    """Ctrl+Z takes back typing and F8, with the focus in the text box."""
    click(desk, text_box)
    desk.key("End")
    desk.type_text(" navíc")
    wait_for("the typed addition", lambda: sr.text_of(text_box) == PAGE_TEXT + " navíc", 10)
    desk.key("ctrl+z")
    run.check("Ctrl+Z after typing restores the text",
              eventually(lambda: sr.text_of(text_box) == PAGE_TEXT), repr(sr.text_of(text_box)))
    click(desk, cell(sr, frame, GROUP_NAME))
    click(desk, text_box)
    desk.key("F8")
    run.check("F8 with the focus in the text box deletes the group",
              eventually(lambda: GROUP_NAME not in tree_names(sr, frame)), tree_names(sr, frame))
    desk.key("ctrl+z")
    run.check("Ctrl+Z brings the group back with its page",
              eventually(lambda: tree_names(sr, frame)
                         == ["Skupina 1", "Strana 1", GROUP_NAME, PAGE_NAME]),
              tree_names(sr, frame))


def scenario(run, desk, sr, env, saved, legacy):
    # -- first start: a new document ------------------------------------------
    proc, app = start(desk, sr, env, [], "folion-1")
    register_with_check_dialog(run, desk, sr, app, env, os.path.dirname(saved))
    frame = wait_for("the main window", lambda: sr.window(app, "(beze jména) - Folion"), 15)
    run.check('caption reads "(beze jména) - Folion"', frame is not None)
    run.check("a new document shows Skupina 1 and Strana 1",
              tree_names(sr, frame) == ["Skupina 1", "Strana 1"], tree_names(sr, frame))

    # F7: a new group, its name typed in place.
    focus(desk, sr, frame)
    desk.key("F7")
    wait_for("the new group", lambda: len(tree_names(sr, frame)) == 3, 10)
    desk.type_text(GROUP_NAME)
    desk.key("Return")
    wait_for("the new group in the tree", lambda: GROUP_NAME in tree_names(sr, frame), 10)
    run.check("F7 adds a group named with Czech letters",
              tree_names(sr, frame) == ["Skupina 1", "Strana 1", GROUP_NAME], tree_names(sr, frame))

    # Ins: a new page in it.
    desk.key("Insert")
    wait_for("the new page", lambda: len(tree_names(sr, frame)) == 4, 10)
    desk.type_text(PAGE_NAME)
    desk.key("Return")
    wait_for("the page name", lambda: PAGE_NAME in tree_names(sr, frame), 10)
    run.check("Ins adds a page to the new group",
              tree_names(sr, frame) == ["Skupina 1", "Strana 1", GROUP_NAME, PAGE_NAME],
              tree_names(sr, frame))
    title = sr.find(frame, role="label", name=PAGE_NAME)
    run.check("the title strip names the new page", title is not None)

    # The text, typed into the text box.
    text_box = wait_for("the text box", lambda: [t for t in sr.find_all(frame, role="text")
                                                  if sr.has_state(t, "editable")], 10)[0]
    click(desk, text_box)
    desk.type_text(PAGE_TEXT)
    wait_for("the typed text", lambda: sr.text_of(text_box) == PAGE_TEXT, 10)
    run.check("the text box holds the typed Czech text", sr.text_of(text_box) == PAGE_TEXT,
              repr(sr.text_of(text_box)))
    desk.key("Up")  # leave the caret inside the text, on the second line
    caret = sr.caret_of(text_box)

    # Ctrl+S on an unnamed document: the save dialog.
    desk.key("ctrl+s")
    dialog = wait_for("the save dialog", lambda: next(
        (w for role, w in [(r, sr.window(app, n)) for r, n in sr.top_windows(app)]
         if role == "dialog"), None), 15)
    run.check("Ctrl+S on a new document opens the save dialog", dialog is not None)
    desk.key("ctrl+a")
    desk.type_text(saved)
    desk.key("Return")
    frame = wait_for("the caption to follow the file",
                     lambda: sr.window(app, "deník - Folion"), 15)
    run.check('after saving the caption reads "deník - Folion"', frame is not None)
    run.check("the file is on disk", os.path.isfile(saved))
    doc = dump(saved)
    run.check("the saved file holds the group, the page and its text",
              doc["groups"][1]["name"] == GROUP_NAME
              and doc["groups"][1]["pages"][0]["name"] == PAGE_NAME
              and doc["groups"][1]["pages"][0]["text"] == PAGE_TEXT.replace("\n", "\r\n"),
              json.dumps(doc, ensure_ascii=False)[:400])

    # A change, then closing: the question; Cancel keeps the window.
    click(desk, text_box)
    desk.key("End")
    desk.type_text(" změna")
    desk.key("alt+F4")
    question = wait_for("the save question", lambda: sr.window(app, "Folion"), 10)
    label = sr.find(question, role="label", name=f'Uložit změny v souboru "{saved}"?')
    run.check("closing with changes asks to save them, naming the file", label is not None,
              [a.get_name() for a in sr.find_all(question, role="label")])
    buttons = sr.button_names(question)
    run.check("under a Czech locale the buttons read Ano, Ne, Storno",
              [b.replace("&", "") for b in buttons] == ["Ano", "Ne", "Storno"], buttons)
    if [b.replace("&", "") for b in buttons] != ["Ano", "Ne", "Storno"]:
        raise AssertionError("the save question is not in Czech")
    desk.key("Escape")
    wait_for("the question to close", lambda: sr.window(app, "Folion") is None, 10)
    time.sleep(0.5)
    run.check("Cancel keeps the window open",
              proc.poll() is None and sr.window(app, "deník - Folion") is not None)

    # Close again, answer No: the program ends without saving.
    desk.key("alt+F4")
    question = wait_for("the save question again", lambda: sr.window(app, "Folion"), 10)
    no = next(b for b in sr.find_all(question, role="push button")
              if b.get_name().replace("&", "") == "Ne")
    sr.press(no)
    wait_for("the program to end", lambda: proc.poll() is not None, 15)
    run.check("No closes the program", proc.returncode == 0, proc.returncode)
    doc = dump(saved)
    run.check("No did not save the change",
              doc["groups"][1]["pages"][0]["text"] == PAGE_TEXT.replace("\n", "\r\n"))
    run.check("the caret position was saved with the page",
              doc["currentGroup"] == 1 and doc["currentItem"] == 0
              and doc["groups"][1]["pages"][0]["selStart"] > 0,
              (doc["currentGroup"], doc["currentItem"], doc["groups"][1]["pages"][0]))

    # -- second start, with the file ------------------------------------------
    proc, app = start(desk, sr, env, [saved], "folion-2")
    no_check_dialog(run, sr, app, "deník - Folion")
    frame = wait_for("the main window", lambda: sr.window(app, "deník - Folion"), 15)
    run.check("starting with the file shows its title", frame is not None)
    run.check("the tree is back", tree_names(sr, frame) ==
              ["Skupina 1", "Strana 1", GROUP_NAME, PAGE_NAME], tree_names(sr, frame))
    text_box = [t for t in sr.find_all(frame, role="text") if sr.has_state(t, "editable")][0]
    run.check("the page text is back", sr.text_of(text_box) == PAGE_TEXT,
              repr(sr.text_of(text_box)))
    run.check("the caret is back where it was", sr.caret_of(text_box) == caret,
              (sr.caret_of(text_box), caret))
    undo_checks(run, desk, sr, frame, text_box)

    # Open the old page list through the Open dialog, then come back to it
    # through the recent-files menu.
    focus(desk, sr, frame)
    desk.key("ctrl+o")
    wait_for("the open dialog", lambda: any(r == "dialog" for r, _ in sr.top_windows(app)), 15)
    desk.key("ctrl+a")
    desk.type_text(legacy)
    desk.key("Return")
    frame = wait_for("the page list", lambda: sr.window(app, "starý - Folion"), 15)
    run.check("the open dialog opens a .tsd page list", frame is not None)
    desk.key("ctrl+n")
    frame = wait_for("a new document", lambda: sr.window(app, "(beze jména) - Folion"), 15)
    desk.key("alt+s")
    desk.key("p")
    menu_item = wait_for("the recent-files entry", lambda: next(
        (m for m in sr.find_all(app, role="menu item") if m.get_name().endswith(legacy)), None), 10)
    run.check("the recent-files menu lists the page list first",
              menu_item.get_name().replace("&", "").startswith("1 "), menu_item.get_name())
    desk.key("1")
    frame = wait_for("the page list again", lambda: sr.window(app, "starý - Folion"), 15)
    run.check("the recent-files entry opens the .tsd", frame is not None)
    run.check("the page list's groups and pages are shown",
              tree_names(sr, frame) == ["Zahrada", "Jaro", "Léto", "Dílna", "Nářadí"],
              tree_names(sr, frame))

    # Drag the page "Léto" onto the group "Dílna".
    drag(desk, centre(cell(sr, frame, "Léto")), centre(cell(sr, frame, "Dílna")), 10, 0.3)
    expected = ["Zahrada", "Jaro", "Dílna", "Nářadí", "Léto"]
    run.check("dragging a page onto another group moves it there",
              eventually(lambda: tree_names(sr, frame) == expected), tree_names(sr, frame))
    desk.key("ctrl+s")
    run.check("saving writes the moved page into the page list",
              eventually(lambda: [p["name"] for p in dump(legacy)["groups"][1]["pages"]]
                         == ["Nářadí", "Léto"]), dump(legacy)["groups"])

    # Hints: the status bar shows the long hint of a highlighted menu item.
    desk.key("alt+s")
    run.check("a highlighted menu item shows its long hint in the status bar",
              eventually(lambda: status_text(sr, frame) == "Vytvoří nový dokument."),
              status_text(sr, frame))
    desk.key("Escape")
    desk.key("Escape")

    desk.key("ctrl+q")
    wait_for("the program to end", lambda: proc.poll() is not None, 15)
    run.check("Ctrl+Q ends the program", proc.returncode == 0, proc.returncode)


# -- the floating toolbar and the About box, under the window manager ------------

def _stacking(desk):
    """Window ids from the bottom of the stack to the top."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=desk.env,
                         capture_output=True, text=True, timeout=10).stdout
    return [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split()]


def _window_ids(desk, title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         env=desk.env, capture_output=True, text=True, timeout=10).stdout
    return [int(w) for w in out.split()]


def _floating_bar(sr, app):
    return sr.window(app, "Standartní", role="tool bar")


def _quit_answering_no(desk, sr, proc, app, keys):
    desk.key(keys)
    wait_for("the question or the end",
             lambda: proc.poll() is not None or sr.window(app, "Folion"), 15)
    if proc.poll() is None:
        question = sr.window(app, "Folion")
        sr.press(next(b for b in sr.find_all(question, role="push button")
                      if b.get_name().replace("&", "") == "Ne"))
    wait_for("the program to end", lambda: proc.poll() is not None, 15)


def _standard_item_checked(sr, app):
    items = [m for m in sr.find_all(app, role="check menu item", showing=False)
             + sr.find_all(app, role="menu item", showing=False)
             if m.get_name().replace("&", "") == "Standartní"]
    return bool(items) and sr.has_state(items[0], "checked")


def floating_toolbar_and_about(run, desk, sr, env):
    title = "(beze jména) - Folion"
    proc, app = start(desk, sr, env, [], "folion-toolbar-1")
    frame = wait_for("the main window", lambda: sr.window(app, title), 15)
    desk.wait_visible(title)

    # What a screen reader meets: named controls, the text's real font size.
    tree = sr.find(frame, role="tree")
    run.check("the tree has a Czech accessible name", tree is not None
              and tree.get_name() == "Stránky", tree and tree.get_name())
    box = [t for t in sr.find_all(frame, role="text") if sr.has_state(t, "editable")]
    run.check("the text box has a Czech accessible name",
              bool(box) and box[0].get_name() == "Text stránky", box and box[0].get_name())

    # The About box, shortened, is centred on the screen (client area).
    focus(desk, sr, frame)
    desk.key("alt+v")
    desk.key("o")
    about = wait_for("the About box", lambda: sr.window(app, "O aplikaci"), 10)
    desk.wait_visible("O aplikaci")
    check_dialog_hints(run, desk, "O aplikaci", "the About box")
    main_hints = window_hints(desk, title)
    run.check("the main window, unlike its dialogs, can be maximised",
              "_NET_WM_ACTION_MAXIMIZE_HORZ" in main_hints["allowed"], main_hints)
    ext = about.get_extents(0)
    w, h = desk.size
    off = (ext.x + ext.width // 2 - w // 2, ext.y + ext.height // 2 - h // 2)
    run.check("the About box is centred on the screen", max(map(abs, off)) <= 3, off)
    desk.key("Return")
    wait_for("the About box to close", lambda: sr.window(app, "O aplikaci") is None, 10)

    # Floating the toolbar by its handle leaves the keyboard with the text.
    text_box = [t for t in sr.find_all(frame, role="text") if sr.has_state(t, "editable")][0]
    click(desk, text_box)
    desk.type_text("a")
    bar = sr.find(frame, role="tool bar").get_extents(0)
    desk.xdotool("mousemove", "--sync", str(bar.x + 4), str(bar.y + bar.height // 2))
    desk.xdotool("mousedown", "1")
    for step in range(1, 11):
        desk.xdotool("mousemove", "--sync", str(bar.x + 4 + 30 * step),
                     str(bar.y + bar.height // 2 + 25 * step))
        time.sleep(0.05)
    desk.xdotool("mouseup", "1")
    floating = wait_for("the toolbar to float", lambda: _floating_bar(sr, app), 10)
    time.sleep(0.5)
    desk.type_text("b")
    run.check("floating the toolbar keeps the keyboard focus in the window",
              eventually(lambda: sr.text_of(text_box) == "ab", 5), repr(sr.text_of(text_box)))
    size = sr.Atspi.Text.get_text_attribute_value(text_box, 0, "size")
    run.check("the text box reports a real font size",
              bool(size) and size.removesuffix("pt").replace(".", "", 1).isdigit()
              and float(size.removesuffix("pt")) > 0, size)
    place = floating.get_extents(0)
    place = (place.x, place.y)
    caption = sr.window(app, "Standartní", role="filler")
    close = caption and sr.find(caption, role="push button")
    run.check("the floating caption and its close button have Czech names",
              bool(close) and close.get_name() == "Zavřít", sr.top_windows(app))

    # Ended floating, with Konec and with Alt+F4: the next start shows it
    # floating where it was, above the main window, "Standartní" checked.
    for keys, maximise in (("ctrl+q", True), ("alt+F4", False)):
        _quit_answering_no(desk, sr, proc, app, keys)
        proc, app = start(desk, sr, env, [], "folion-toolbar-" + keys)
        frame = wait_for("the main window", lambda: sr.window(app, title), 15)
        desk.wait_visible(title)
        bar = eventually(lambda: _floating_bar(sr, app), 10) and _floating_bar(sr, app)
        run.check(f"after {keys} the toolbar starts floating", bool(bar), sr.top_windows(app))
        if not bar:
            break
        at = bar.get_extents(0)
        run.check(f"after {keys} the toolbar starts where it was", (at.x, at.y) == place,
                  ((at.x, at.y), place))
        run.check(f"after {keys} \"Standartní\" is checked", _standard_item_checked(sr, app))
        main_ids = _window_ids(desk, title.replace("(", "\\(").replace(")", "\\)"))
        bar_ids = _window_ids(desk, "Standartní")
        stack = _stacking(desk)
        above = bool(main_ids and bar_ids) and all(
            stack.index(b) > stack.index(main_ids[0]) for b in bar_ids if b in stack)
        run.check(f"after {keys} the floating toolbar is above its window", above,
                  (main_ids, bar_ids, stack))
        if maximise:
            subprocess.run(["wmctrl", "-r", title, "-b", "add,maximized_vert,maximized_horz"],
                           env=desk.env, check=True, timeout=10)
            time.sleep(1)
    _quit_answering_no(desk, sr, proc, app, "ctrl+q")
    # The runs after this one start with the toolbar docked again.
    conf = os.path.join(env["XDG_CONFIG_HOME"], "Brenmoor Software", "Folion.conf")
    with open(conf, encoding="utf-8") as f:
        lines = [line for line in f if not line.startswith("StandardBar\\")]
    with open(conf, "w", encoding="utf-8") as f:
        f.writelines(lines)


def white_pixels(path, box):
    """The pure white pixels inside box (x, y, width, height) of a PNG."""
    x, y, w, h = box
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fill",
                          "black", "+opaque", "white", "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, timeout=30, check=True).stdout
    return round(float(out))


def question_and_focus_picture(run, desk, sr, env, notes):
    """The save question's window hints; then the selected page's picture
    with the tree focused, pixel for pixel as with the text box focused."""
    path = os.path.join(notes, "obrázky.fld")
    source = os.path.join(notes, "obrázky.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"currentGroup": 0, "currentItem": 0,
                   "groups": [{"name": "Skupina", "expanded": True,
                               "pages": [{"name": "První", "text": "a"},
                                         {"name": "Druhá", "text": "b"}]}]}, f,
                  ensure_ascii=False)
    subprocess.run([TOOL, "import", source, path], check=True, timeout=30)
    title = "obrázky - Folion"
    proc, app = start(desk, sr, env, [path], "folion-picture")
    frame = wait_for("the main window", lambda: sr.window(app, title), 15)
    desk.wait_visible(title)
    focus(desk, sr, frame)

    text_box = [t for t in sr.find_all(frame, role="text") if sr.has_state(t, "editable")][0]
    click(desk, text_box)
    desk.type_text("x")
    desk.key("ctrl+n")
    wait_for("the save question", lambda: sr.window(app, "Folion"), 10)
    desk.wait_visible("Folion")
    check_dialog_hints(run, desk, "Folion", "the save question")
    desk.key("Escape")
    wait_for("the question to close", lambda: sr.window(app, "Folion") is None, 10)

    tree = sr.find(frame, role="tree")
    shots = os.environ.get("FOLION_E2E_ARTIFACTS", desk.tmp)
    counts = {}
    for who, keys in (("the text box", None), ("the tree", "shift+Tab")):
        if keys:
            # By the keyboard, as styles draw their focus frame only then.
            desk.key(keys)
        else:
            click(desk, text_box)
        wait_for(f"{who} to have the focus",
                 lambda: sr.has_state(text_box, "focused") != bool(keys), 10)
        time.sleep(0.5)
        ext = cell(sr, frame, "První").get_extents(0)
        shot = os.path.join(shots, "folion-e2e-focus-picture.png")
        desk.screenshot(shot)
        # The picture sits at the left end of the selected row.
        counts[who] = white_pixels(shot, (ext.x, ext.y, min(ext.width, 24), ext.height))
    run.check("the selected page's picture has its white sheet",
              counts["the text box"] > 20, counts)
    run.check("with the tree focused the selected picture is the same as with the text box "
              "focused", counts["the tree"] == counts["the text box"], counts)
    _quit_answering_no(desk, sr, proc, app, "ctrl+q")


def selection_of(acc):
    from gi.repository import Atspi
    if Atspi.Text.get_n_selections(acc) == 0:
        return None
    r = Atspi.Text.get_selection(acc, 0)
    return Atspi.Text.get_text(acc, r.start_offset, r.end_offset)


def find_scenario(run, desk, sr, env, notes):
    """Finding in all pages without diacritics, then replace-all and its undo."""
    path = os.path.join(notes, "hledání.fld")
    source = os.path.join(notes, "hledání.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"groups": [
            {"name": "Výlety", "pages": [{"name": "Červená stezka", "text": "Les a louka"},
                                         {"name": "Modrá", "text": "Cesta vede k červená chatě."}]},
            {"name": "Nákupy", "pages": [{"name": "Seznam", "text": "mléko a červená paprika"}]}]},
            f, ensure_ascii=False)
    subprocess.run([TOOL, "import", source, path], check=True, timeout=30)
    proc, app = start(desk, sr, env, [path], "folion-find")
    frame = wait_for("the main window", lambda: sr.window(app, "hledání - Folion"), 15)
    focus(desk, sr, frame)

    desk.key("ctrl+shift+f")
    wait_for("the results panel", lambda: sr.find(frame, role="list", name="Výsledky hledání"), 10)
    desk.type_text("cervena")
    results = sr.find(frame, role="list", name="Výsledky hledání")
    rows = lambda: [c.get_name() for c in sr.find_all(results, role="list item")]  # noqa: E731
    run.check("Ctrl+Shift+F lists the hits of a word typed without diacritics",
              eventually(lambda: len(rows()) == 3), rows())
    desk.key("Down")
    desk.key("Down")
    desk.key("Return")
    run.check("Enter on the second result selects its page",
              eventually(lambda: ("Modrá", True) in [(n, sel) for n, _, sel in
                                                    sr.tree_cells(sr.find(frame, role="tree"))]),
              sr.tree_cells(sr.find(frame, role="tree")))
    box = wait_for("the page's text", lambda: next(
        (t for t in sr.find_all(frame, role="text") if sr.has_state(t, "editable")
         and sr.text_of(t) == "Cesta vede k červená chatě."), None), 10)
    run.check("the hit is selected in the text box",
              eventually(lambda: selection_of(box) == "červená"), selection_of(box))

    # Ctrl+H: replace every hit in the page, then undo it in one step.
    desk.key("ctrl+h")
    desk.type_text("cervena")
    field = wait_for("the replacement field", lambda: sr.find(frame, role="text", name="Nahradit"), 10)
    click(desk, field)
    desk.type_text("modrá")
    sr.press(wait_for("Nahradit vše", lambda: sr.find(frame, role="push button", name="Nahradit vše"), 10))
    run.check("replace-all changes every hit in the page",
              eventually(lambda: sr.text_of(box) == "Cesta vede k modrá chatě."), sr.text_of(box))
    click(desk, box)
    desk.key("ctrl+z")
    run.check("Ctrl+Z undoes the whole replace-all",
              eventually(lambda: sr.text_of(box) == "Cesta vede k červená chatě."), sr.text_of(box))

    # Undone to the saved state: nothing to ask about.
    desk.key("ctrl+q")
    wait_for("the program to end", lambda: proc.poll() is not None, 15)
    run.check("the program ends", proc.returncode == 0, proc.returncode)
    run.check("the undone replace left the file as it was",
              dump(path)["groups"][0]["pages"][1]["text"] == "Cesta vede k červená chatě.")


# -- export, import and a page dragged out to another program -------------------

def _dialog_of(sr, app):
    return next((w for role, w in [(r, sr.window(app, n)) for r, n in sr.top_windows(app)]
                 if role == "dialog"), None)


def _export(desk, sr, app, frame, path):
    """Ctrl+E: the scope (the whole document), then the save dialog."""
    focus(desk, sr, frame)
    desk.key("ctrl+e")
    wait_for("the export scope", lambda: sr.window(app, "Exportovat"), 15)
    desk.wait_visible("Exportovat")
    desk.key("Return")
    wait_for("the export dialog", lambda: sr.window(app, "Exportovat") is None
             and _dialog_of(sr, app) is not None, 15)
    time.sleep(0.5)
    desk.key("ctrl+a")
    desk.type_text(path)
    desk.key("Return")
    return eventually(lambda: os.path.isfile(path) and os.path.getsize(path) > 0, 20)


def exchange_scenario(run, desk, sr, env, notes):
    path = os.path.join(notes, "výměna.fld")
    source = os.path.join(notes, "výměna.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"groups": [
            {"name": "Cesty", "text": "Úvod skupiny",
             "pages": [{"name": "Šumava", "text": "Příliš žluťoučký kůň\r\núpěl ďábelské ódy."},
                       {"name": "Tatry", "text": "<b>není značka</b> & 1. ne seznam"}]}]},
            f, ensure_ascii=False)
    subprocess.run([TOOL, "import", source, path], check=True, timeout=30)
    proc, app = start(desk, sr, env, [path], "folion-exchange")
    frame = wait_for("the main window", lambda: sr.window(app, "výměna - Folion"), 15)

    pdf = os.path.join(notes, "výměna.pdf")
    run.check("File Export writes a PDF", _export(desk, sr, app, frame, pdf))
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, timeout=30).stdout.decode()
    run.check("the PDF gives back the Czech text",
              "Příliš žluťoučký kůň" in text and "úpěl ďábelské ódy." in text and "Šumava" in text,
              text[:300])
    html = os.path.join(notes, "výměna.html")
    run.check("File Export writes an HTML page", _export(desk, sr, app, frame, html))
    with open(html, encoding="utf-8") as f:
        page = f.read()
    run.check("the HTML page holds the texts, escaped",
              "&lt;b&gt;není značka&lt;/b&gt; &amp; 1. ne seznam" in page and 'lang="cs"' in page,
              page[:300])
    run.check("export leaves the document and its caption as they were",
              sr.window(app, "výměna - Folion") is not None)

    # A page dragged onto another program's text box gives it the page's text.
    dropped = os.path.join(notes, "dropped.txt")
    target = desk.launch(["/usr/bin/python3", os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "drop_target.py"), dropped], name="drop-target")
    try:
        desk.wait_visible("Cíl")
        window_id = str(_window_ids(desk, "Cíl")[0])
        # The two windows side by side: the main one on the left half.
        subprocess.run(["wmctrl", "-r", "výměna - Folion", "-b",
                        "remove,maximized_vert,maximized_horz"], env=desk.env, timeout=10)
        main_id = str(_window_ids(desk, "výměna - Folion")[0])
        desk.xdotool("windowsize", "--sync", main_id, str(desk.size[0] // 2 - 20), "700")
        desk.xdotool("windowmove", "--sync", main_id, "0", "0")
        desk.xdotool("windowmove", "--sync", window_id, str(desk.size[0] // 2 + 20), "40")
        time.sleep(0.8)
        values = dict(line.split("=") for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", window_id], env=desk.env,
            capture_output=True, text=True, timeout=10).stdout.split())
        drag(desk, centre(cell(sr, frame, "Šumava")),
             (int(values["X"]) + 150, int(values["Y"]) + 150), 15, 0.5)
        got = lambda: open(dropped, encoding="utf-8").read() if os.path.exists(dropped) else ""  # noqa: E731
        run.check("a page dragged onto a plain-text target gives it the page's text",
                  eventually(lambda: "Příliš žluťoučký kůň" in got() and "Šumava" in got(), 10),
                  repr(got()))
        run.check("the drag out leaves the outline as it was",
                  tree_names(sr, frame) == ["Cesty", "Šumava", "Tatry"], tree_names(sr, frame))
    finally:
        target.terminate()
        try:
            target.wait(10)
        except subprocess.TimeoutExpired:
            target.kill()
            target.wait(10)

    # File Import of an OPML file: a new unnamed document.
    opml = os.path.join(notes, "cizí.opml")
    with open(opml, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?><opml version="2.0"><head><title>x</title></head><body>'
                '<outline text="Knihy" _note="čtení"><outline text="Román">'
                '<outline text="Kapitola" _note="děj"/></outline></outline></body></opml>')
    frame = wait_for("the main window", lambda: sr.window(app, "výměna - Folion"), 15)
    focus(desk, sr, frame)
    desk.key("ctrl+shift+o")
    wait_for("the import dialog", lambda: _dialog_of(sr, app) is not None, 15)
    run.check("an unchanged document is not asked about", sr.window(app, "Folion") is None)
    time.sleep(0.5)
    desk.key("ctrl+a")
    desk.type_text(opml)
    desk.key("Return")
    frame = wait_for("the imported document",
                     lambda: next((sr.window(app, n) for r, n in sr.top_windows(app)
                                   if n.startswith("(beze jména)")), None), 15)
    run.check("File Import opens the OPML file as a new unnamed document", frame is not None)
    run.check("its outline is flattened to groups and pages",
              eventually(lambda: tree_names(sr, frame) == ["Knihy", "Román", "Román / Kapitola"]),
              tree_names(sr, frame) if frame else None)
    run.check("the status bar says what was flattened",
              eventually(lambda: "Rodič / Dítě" in (status_text(sr, frame) or "")),
              status_text(sr, frame) if frame else None)
    desk.key("alt+F4")
    question = wait_for("the save question", lambda: sr.window(app, "Folion"), 10)
    no = next(b for b in sr.find_all(question, role="push button")
              if b.get_name().replace("&", "") == "Ne")
    sr.press(no)
    wait_for("the program to end", lambda: proc.poll() is not None, 15)
    run.check("the imported document asks to be saved before the program ends",
              proc.returncode == 0, proc.returncode)



def editable_text(sr, frame, text):
    return next((t for t in sr.find_all(frame, role="text")
                 if sr.has_state(t, "editable") and sr.text_of(t) == text), None)


def paste_scenario(run, desk, sr, env, notes):
    """A paste with characters a document cannot hold: shown and stored as
    '?', named in the status bar, one step of undo, saved as shown."""
    path = os.path.join(notes, "vložení.fld")
    source = os.path.join(notes, "vložení.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"groups": [{"name": "Schránka", "pages": [{"name": "Vložení",
                                                               "text": "Před:"}]}]},
                  f, ensure_ascii=False)
    subprocess.run([TOOL, "import", source, path], check=True, timeout=30)
    proc, app = start(desk, sr, env, [path], "folion-paste")
    frame = wait_for("the main window", lambda: sr.window(app, "vložení - Folion"), 15)
    focus(desk, sr, frame)
    box = wait_for("the page's text", lambda: editable_text(sr, frame, "Před:"), 10)
    click(desk, box)
    desk.key("ctrl+End")

    clipboard = desk.set_clipboard(" Šipka → smajlík 😀 Привет €")
    try:
        desk.key("ctrl+v")
        shown = "Před: Šipka ? smajlík ? ?????? €"
        run.check("a paste shows each character the code page cannot hold as ?",
                  eventually(lambda: sr.text_of(box) == shown), repr(sr.text_of(box)))
    finally:
        clipboard.terminate()
        clipboard.wait(timeout=10)

    def label():
        bar = sr.find(frame, role="status bar")
        return next((label for label in sr.find_all(bar, role="label")
                     if label.get_name().startswith("Nelze uložit")), None)

    def note():
        found = label()
        return found.get_name() if found else None
    run.check("the status bar names the characters lost and their count",
              eventually(lambda: note() == "Nelze uložit 8 znaků, místo nich je „?“: → 😀 П р и …"),
              note())
    description = label().get_description() if label() else ""
    run.check("a screen reader hears the characters with their codes",
              "(8 znaků)" in description and "😀 (U+1F600)" in description, description)

    desk.key("ctrl+z")
    run.check("Ctrl+Z brings back the text before the paste",
              eventually(lambda: sr.text_of(box) == "Před:"), repr(sr.text_of(box)))
    desk.key("ctrl+y")
    run.check("Ctrl+Y pastes it again", eventually(lambda: sr.text_of(box) == shown),
              repr(sr.text_of(box)))
    run.check("the note stays after the undo and the redo", note() is not None, note())
    desk.key("ctrl+s")
    run.check("saving writes what the box showed",
              eventually(lambda: dump(path)["groups"][0]["pages"][0]["text"] == shown),
              dump(path)["groups"][0]["pages"][0])
    desk.key("ctrl+q")
    wait_for("the program to end", lambda: proc.poll() is not None, 15)
    run.check("the program ends", proc.returncode == 0, proc.returncode)

    proc, app = start(desk, sr, env, [path], "folion-pasted")
    frame = wait_for("the main window again", lambda: sr.window(app, "vložení - Folion"), 15)
    run.check("reloaded, the page shows exactly what the box showed before",
              eventually(lambda: editable_text(sr, frame, shown) is not None),
              [sr.text_of(t) for t in sr.find_all(frame, role="text")])
    desk.key("ctrl+q")
    wait_for("the program to end", lambda: proc.poll() is not None, 15)


if __name__ == "__main__":
    sys.exit(main())
