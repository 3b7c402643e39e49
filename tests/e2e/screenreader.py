"""Reads a running program the way a screen reader does, over the
accessibility bus."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def _children(acc):
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield child


def application(pid):
    desktop = Atspi.get_desktop(0)
    for app in _children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(acc, depth=0, max_depth=25):
    yield acc
    if depth >= max_depth:
        return
    for child in _children(acc):
        yield from walk(child, depth + 1, max_depth)


def find_all(root, role=None, name=None, showing=True):
    found = []
    for acc in walk(root):
        try:
            if role is not None and acc.get_role_name() != role:
                continue
            if name is not None and acc.get_name() != name:
                continue
            if showing and not has_state(acc, "showing"):
                continue
            found.append(acc)
        except Exception:
            continue
    return found


def find(root, role=None, name=None, showing=True):
    found = find_all(root, role, name, showing)
    return found[0] if found else None


def has_state(acc, state):
    return acc.get_state_set().contains(getattr(Atspi.StateType, state.upper()))


def top_windows(app):
    """Titles of the program's windows and dialogs now showing, by role."""
    result = []
    for win in _children(app):
        try:
            if has_state(win, "showing"):
                result.append((win.get_role_name(), win.get_name()))
        except Exception:
            continue
    return result


def window(app, title=None, role=None):
    for win in _children(app):
        try:
            if not has_state(win, "showing"):
                continue
            if title is not None and win.get_name() != title:
                continue
            if role is not None and win.get_role_name() != role:
                continue
            return win
        except Exception:
            continue
    return None


def text_of(acc):
    text = acc.get_text_iface() if hasattr(acc, "get_text_iface") else None
    if text is None:
        return None
    return Atspi.Text.get_text(acc, 0, Atspi.Text.get_character_count(acc))


def caret_of(acc):
    return Atspi.Text.get_caret_offset(acc)


def tree_cells(tree):
    """The tree's visible items in order, with their expanded state."""
    cells = []
    for cell in _children(tree):
        try:
            if cell.get_role_name() not in ("table cell", "tree item", "list item"):
                continue
            cells.append((cell.get_name(), has_state(cell, "expanded"),
                          has_state(cell, "selected")))
        except Exception:
            continue
    return cells


def button_names(dialog):
    return [b.get_name() for b in find_all(dialog, role="push button")]


def press(acc):
    action = acc.get_action_iface()
    for i in range(Atspi.Action.get_n_actions(action)):
        if Atspi.Action.get_action_name(action, i) in ("Press", "press", "click"):
            Atspi.Action.do_action(action, i)
            return
    Atspi.Action.do_action(action, 0)
