#!/usr/bin/python3
"""What assistive tools see of a running program: the desktop accessibility
tree (AT-SPI), walked for tests.

Run under tests/a11y/with-atspi.sh (a private accessibility bus) with the
system's Python (/usr/bin/python3: pyatspi is a Debian package).

As a library:

    import vxatspi as a
    app = a.wait_for_app(pid)
    win = a.wait_for_window(app, "KX5Browser")
    problems = a.unnamed_controls(win) + a.check_table(win, a.read_table("my.table"))

From the command line (a Qt test can run it against its own process while it
keeps its event loop turning, see AtspiProbe.h):

    vxatspi.py dump  --pid PID [--window TITLE]
    vxatspi.py check --pid PID --window TITLE [--table FILE] [--expect ROLE|NAME[|FLAGS]]...
                     [--text ROLE|NAME|TEXT]...

`check` fails (exit 1, one line per problem) on any control a user can act on
that shows without a name or a role, and on any table row not matched. Table
rows are "role<TAB>name<TAB>flags" (flags optional, comma separated: showing,
hidden, enabled, disabled, checked, unchecked, focusable, focused); "#" starts
a comment. A row matches exactly one node of that role and name. A `--text`
row also wants that node's text (through the text interface) to be TEXT.
"""

import argparse
import os
import sys
import time
import warnings

# pyatspi calls parts of the library that it deprecates itself.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

# The bus address comes under a name of its own (see with-atspi.sh).
if os.environ.get("VX_ATSPI_BUS_ADDRESS") and not os.environ.get("AT_SPI_BUS_ADDRESS"):
    os.environ["AT_SPI_BUS_ADDRESS"] = os.environ["VX_ATSPI_BUS_ADDRESS"]

import pyatspi  # noqa: E402


def program_environment():
    """The environment for a program started by a test: this one, without the
    bus address Qt cannot take (see with-atspi.sh)."""
    env = dict(os.environ)
    if env.get("VX_ATSPI_BUS_ADDRESS"):
        env.pop("AT_SPI_BUS_ADDRESS", None)
    return env

# Roles of the controls a user acts on. Each must carry a name.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box",
    "text", "entry", "password text", "spin button", "slider", "menu item",
    "check menu item", "radio menu item", "page tab", "link",
}
# Controls whose role and orientation say all: they need no name.
SELF_EXPLAINING_ROLES = {"scroll bar"}
# Roles that say nothing about what a node is.
NO_ROLES = {"unknown", "invalid", "filler", "panel", "redundant object"}
# Web content belongs to the page, not to the program's windows.
DOCUMENT_ROLES = {"document web", "document frame"}
# Actions every focusable widget has; they do not make a node a control.
PASSIVE_ACTIONS = {"SetFocus", "setFocus"}

FLAG_STATES = {
    "showing": (pyatspi.STATE_SHOWING, True),
    "hidden": (pyatspi.STATE_SHOWING, False),
    "enabled": (pyatspi.STATE_SENSITIVE, True),
    "disabled": (pyatspi.STATE_SENSITIVE, False),
    "checked": (pyatspi.STATE_CHECKED, True),
    "unchecked": (pyatspi.STATE_CHECKED, False),
    "focusable": (pyatspi.STATE_FOCUSABLE, True),
    "focused": (pyatspi.STATE_FOCUSED, True),
}


# --- Waiting ---

def wait_until(predicate, timeout=20.0, interval=0.1, what="condition"):
    """Returns the first true value of predicate(); raises TimeoutError after timeout."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Exception as e:  # the tree changes under us while the program works
            last_error = e
        if time.monotonic() > end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise TimeoutError(f"timed out waiting for {what}{detail}")
        time.sleep(interval)


def apps():
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a]


def wait_for_app(pid, timeout=30.0):
    """The application object of process `pid` on the accessibility bus."""
    def find():
        for a in apps():
            try:
                if a.get_process_id() == pid and a.childCount > 0:
                    return a
            except Exception:
                pass
        return None
    return wait_until(find, timeout, what=f"process {pid} on the accessibility bus")


def windows(app):
    return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount)) if w]


def wait_for_window(app, title, timeout=30.0, showing=True):
    """The top-level window whose name starts with `title`."""
    def find():
        for w in windows(app):
            if (w.name or "").startswith(title) and (not showing or has_state(w, pyatspi.STATE_SHOWING)):
                return w
        return None
    return wait_until(find, timeout, what=f"window {title!r}")


# --- Nodes ---

def has_state(node, state):
    return node.getState().contains(state)


def actions(node):
    try:
        a = node.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def do_action(node, name):
    """Runs the action `name` (case ignored) of `node`; KeyError when it has none."""
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i).lower() == name.lower():
            return a.doAction(i)
    raise KeyError(f"{describe(node)} has no action {name!r} (has {actions(node)})")


def text_of(node):
    """The node's text through the text interface, or None when it has none."""
    try:
        t = node.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, -1)


def extents(node):
    """(x, y, width, height) on the screen."""
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def grab_focus(node):
    return node.queryComponent().grabFocus()


def describe(node):
    try:
        return f"[{node.getRoleName()}] {node.name!r}"
    except Exception as e:
        return f"[gone: {e}]"


def labelled(node):
    try:
        for r in node.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY and r.getNTargets() > 0:
                return True
    except Exception:
        pass
    return False


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c]


def walk(node, into_documents=False, only_showing=True):
    """Yields the nodes under `node` (itself included), depth first. Subtrees that
    do not show are left out with `only_showing`, web documents without
    `into_documents`."""
    stack = [node]
    while stack:
        n = stack.pop()
        try:
            role = n.getRoleName()
            if only_showing and n is not node and not has_state(n, pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue  # gone meanwhile
        yield n
        if role in DOCUMENT_ROLES and not into_documents:
            continue
        stack.extend(reversed(children(n)))


def find_all(root, role=None, name=None, **walk_args):
    return [n for n in walk(root, **walk_args)
            if (role is None or n.getRoleName() == role) and (name is None or n.name == name)]


def find_one(root, role=None, name=None, timeout=0.0, **walk_args):
    """The one node of `role` and `name`; waits up to `timeout` for it."""
    def find():
        found = find_all(root, role, name, **walk_args)
        return found[0] if len(found) == 1 else None
    if timeout <= 0:
        found = find_all(root, role, name, **walk_args)
        if len(found) != 1:
            raise LookupError(f"{len(found)} nodes [{role}] {name!r}")
        return found[0]
    return wait_until(find, timeout, what=f"[{role}] {name!r}")


def is_named(node):
    if (node.name or "").strip() or labelled(node):
        return True
    # An editable combo box is named by its text on this desktop; its entry
    # carries the name that stays.
    if node.getRoleName() == "combo box":
        return any(c.getRoleName() in ("text", "entry") and (c.name or "").strip()
                   for c in children(node))
    return False


def is_control(node):
    role = node.getRoleName()
    if role in CONTROL_ROLES:
        return True
    return any(a not in PASSIVE_ACTIONS for a in actions(node))


def unnamed_controls(root, into_documents=False):
    """Problems: the showing controls under `root` without a name or a role."""
    problems = []
    for n in walk(root, into_documents=into_documents):
        try:
            if not is_control(n):
                continue
            role = n.getRoleName()
            if role in NO_ROLES:
                problems.append(f"control without a role: {describe(n)} actions {actions(n)}")
            if not is_named(n) and role not in SELF_EXPLAINING_ROLES:
                problems.append(f"control without a name: {describe(n)} in {describe(n.parent)}")
        except Exception:
            continue
    return problems


# --- Tables of expected controls ---

def parse_row(text, sep="\t"):
    parts = [p.strip() for p in text.split(sep)]
    if len(parts) < 2 or not parts[0]:
        raise ValueError(f"bad table row {text!r}: want role{sep}name[{sep}flags]")
    flags = [f.strip() for f in parts[2].split(",") if f.strip()] if len(parts) > 2 else []
    for f in flags:
        if f not in FLAG_STATES:
            raise ValueError(f"unknown flag {f!r} in {text!r}")
    return parts[0], parts[1], flags


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            rows.append(parse_row(line))
    return rows


def check_table(root, rows):
    """Problems: rows (role, name, flags) that do not match exactly one node
    under `root`, or whose node lacks a flag. Hidden nodes are looked at too."""
    nodes = list(walk(root, only_showing=False))
    problems = []
    for role, name, flags in rows:
        found = [n for n in nodes if n.getRoleName() == role and n.name == name]
        if len(found) != 1:
            problems.append(f"[{role}] {name!r}: {len(found)} found, want 1")
            continue
        for f in flags:
            state, want = FLAG_STATES[f]
            if has_state(found[0], state) != want:
                problems.append(f"[{role}] {name!r}: not {f}")
    return problems


def check_texts(root, rows):
    """Problems: rows (role, name, text) whose one node of that role and name
    does not show exactly `text` through the text interface."""
    nodes = list(walk(root, only_showing=False))
    problems = []
    for role, name, text in rows:
        found = [n for n in nodes if n.getRoleName() == role and n.name == name]
        if len(found) != 1:
            problems.append(f"[{role}] {name!r}: {len(found)} found, want 1")
            continue
        got = text_of(found[0])
        if got != text:
            problems.append(f"[{role}] {name!r}: text {got!r}, want {text!r}")
    return problems


def dump(root, out=sys.stdout, into_documents=True):
    def rec(n, depth):
        try:
            states = [s for s, (st, want) in FLAG_STATES.items() if want and has_state(n, st)]
            line = f"{'  ' * depth}{describe(n)} {','.join(states)} {actions(n)}"
            if n.description:
                line += f" desc={n.description!r}"
            t = text_of(n)
            if t:
                line += f" text={t[:80]!r}"
            print(line, file=out)
            if n.getRoleName() in DOCUMENT_ROLES and not into_documents:
                return
            for c in children(n):
                rec(c, depth + 1)
        except Exception as e:
            print(f"{'  ' * depth}[gone: {e}]", file=out)
    rec(root, 0)


# --- Command line ---

def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("command", choices=["dump", "check"])
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--window", help="the window's title (its beginning)")
    p.add_argument("--table", help="file of expected rows: role<TAB>name<TAB>flags")
    p.add_argument("--expect", action="append", default=[],
                   help="one expected row: role|name|flags")
    p.add_argument("--text", action="append", default=[],
                   help="a node's text: role|name|text")
    p.add_argument("--timeout", type=float, default=30.0)
    args = p.parse_args(argv)

    app = wait_for_app(args.pid, args.timeout)
    root = wait_for_window(app, args.window, args.timeout) if args.window else app
    if args.command == "dump":
        dump(root)
        return 0
    rows = read_table(args.table) if args.table else []
    rows += [parse_row(e, "|") for e in args.expect]
    texts = []
    for t in args.text:
        parts = t.split("|", 2)
        if len(parts) != 3:
            raise ValueError(f"bad text row {t!r}: want role|name|text")
        texts.append(tuple(parts))
    problems = unnamed_controls(root) + check_table(root, rows) + check_texts(root, texts)
    for line in problems:
        print(line)
    if problems:
        print(f"--- {describe(root)}:")
        dump(root, into_documents=False)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
