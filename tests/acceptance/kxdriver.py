"""Drives the running program as a screen reader and a person do: finds controls in the
accessibility tree by role and name, presses them, reads lists and their checked states, types
and clicks with xdotool, and after every step takes a screenshot and checks the rule every
journey keeps: a question or message box that is open is the program's top window, has the
focus and lies within the main window; no progress or busy window covers it.
"""

import os
import subprocess
import time

import pyatspi
from gi.repository import Atspi

import kxworld
from kxworld import JourneyFailed, log, wait_for

MAIN_WINDOW_SIZE = None  # learnt from the first window seen


def role_name(accessible):
    return accessible.getRoleName()


def name_of(accessible):
    try:
        return accessible.name or ""
    except Exception:
        return ""


def states(accessible):
    return accessible.getState()


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def inside(inner, outer, slack=2):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and
            inner[0] + inner[2] <= outer[0] + outer[2] + slack and
            inner[1] + inner[3] <= outer[1] + outer[3] + slack)


def centred_on(inner, outer, slack=24):
    cx = inner[0] + inner[2] / 2.0
    cy = inner[1] + inner[3] / 2.0
    ox = outer[0] + outer[2] / 2.0
    oy = outer[1] + outer[3] / 2.0
    return abs(cx - ox) <= slack and abs(cy - oy) <= slack


class Driver:
    def __init__(self, world, process, shots):
        self.world = world
        self.process = process
        self.shots = shots
        self.step = 0
        os.makedirs(shots, exist_ok=True)
        self.app = wait_for("the program on the accessibility bus", self._find_app, timeout=60)
        self.main = wait_for("the main window in the accessibility tree", self._main_window,
                             timeout=30)
        # Placed in the middle of the screen once it is up.
        def placed():
            main = self.main_rect
            windows = self.program_windows()
            self._last_placement = (main, windows)
            return any(self._rect_match(rect, main) for _, rect in windows)
        # The toolkit's idea of where the window is must be the window manager's: everything
        # centred on the main window is placed by it.
        try:
            wait_for("the main window placed", placed, timeout=30, interval=0.5)
        except JourneyFailed:
            log("main window: accessible %r, X %r" % self._last_placement)
            raise
        log("main window at %r; windows %r" % (self.main_rect, self.program_windows()))

    @property
    def main_rect(self):
        self.fresh()
        return extents(self.main)

    # The tree.
    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def fresh(self):
        try:
            self.app.clear_cache()
        except Exception:
            pass

    def top_levels(self):
        self.fresh()
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def _main_window(self):
        for window in self.top_levels():
            if window is not None and self._find(window, "push button", CAPTION_CODES_NAME()):
                return window
        return None

    def _find(self, root, role, name, visible_only=True, depth=0):
        if root is None or depth > 12:
            return None
        try:
            count = root.childCount
        except Exception:
            return None
        for i in range(count):
            child = root.getChildAtIndex(i)
            if child is None:
                continue
            try:
                st = child.getState()
                if visible_only and not st.contains(pyatspi.STATE_SHOWING):
                    continue
                if role_name(child) == role and (name is None or name_of(child) == name):
                    return child
            except Exception:
                continue
            found = self._find(child, role, name, visible_only, depth + 1)
            if found is not None:
                return found
        return None

    def find(self, role, name, root=None, timeout=20.0):
        def look():
            self.fresh()
            return self._find(root or self.main, role, name)
        return wait_for("%s '%s'" % (role, name), look, timeout=timeout)

    def find_all(self, role, root=None):
        self.fresh()
        found = []

        def walk(node, depth):
            if node is None or depth > 12:
                return
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if role_name(child) == role:
                    found.append(child)
                walk(child, depth + 1)
        walk(root or self.main, 0)
        return found

    # Lists.
    def list_items(self, name, root=None):
        lst = self.find("list", name, root)
        self.fresh()
        items = []
        for i in range(lst.childCount):
            item = lst.getChildAtIndex(i)
            st = item.getState()
            items.append((name_of(item), st.contains(pyatspi.STATE_CHECKED),
                          st.contains(pyatspi.STATE_SELECTED)))
        return items

    def list_texts(self, name, root=None):
        return [text for text, _, _ in self.list_items(name, root)]

    def wait_list(self, name, predicate, what, timeout=30.0):
        def look():
            texts = self.list_texts(name)
            return texts if predicate(texts) else None
        return wait_for("list '%s' %s" % (name, what), look, timeout=timeout)

    def item(self, list_name, text):
        lst = self.find("list", list_name)
        self.fresh()
        for i in range(lst.childCount):
            item = lst.getChildAtIndex(i)
            if name_of(item) == text:
                return item
        raise JourneyFailed("no item '%s' in list '%s'" % (text, list_name))

    def item_action(self, list_name, text, action):
        item = self.item(list_name, text)
        act = item.queryAction()
        for i in range(act.nActions):
            if act.getName(i) == action:
                act.doAction(i)
                return
        raise JourneyFailed("item '%s' has no action %s" % (text, action))

    def toggle(self, list_name, text):
        was = self.is_checked(list_name, text)
        self.item_action(list_name, text, "Toggle")
        wait_for("'%s' %s" % (text, "unchecked" if was else "checked"),
                 lambda: self.is_checked(list_name, text) != was)

    def select(self, list_name, text):
        self.item_action(list_name, text, "Select")
        wait_for("'%s' selected" % text, lambda: self.is_selected(list_name, text))

    def is_checked(self, list_name, text):
        return self.item(list_name, text).getState().contains(pyatspi.STATE_CHECKED)

    def is_selected(self, list_name, text):
        return self.item(list_name, text).getState().contains(pyatspi.STATE_SELECTED)

    # Buttons and keys.
    def press(self, name, root=None):
        button = self.find("push button", name, root)
        wait_for("button '%s' enabled" % name,
                 lambda: button.getState().contains(pyatspi.STATE_ENABLED) and
                 (root is not None or self.main_enabled()), timeout=60)
        if root is None:
            self.no_unexpected_dialog("before pressing '%s'" % name)
        act = button.queryAction()
        log("press %s" % name)
        act.doAction(0)

    def main_enabled(self):
        self.fresh()
        return self.main.getState().contains(pyatspi.STATE_ENABLED) or \
            self.main.getState().contains(pyatspi.STATE_SENSITIVE)

    def click(self, accessible):
        x, y, w, h = extents(accessible)
        kxworld.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)

    def key(self, *keys):
        for k in keys:
            log("key %s" % k)
            kxworld.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type_text(self, text):
        kxworld.xdotool("type", "--delay", 20, text)

    def focused(self, root=None):
        """The control that has the keyboard focus in the main window (or in root), or None."""
        self.fresh()

        def walk(node, depth):
            if node is None or depth > 12:
                return None
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                found = walk(child, depth + 1) if role_name(child) != "list" else None
                if found is not None:
                    return found  # the deepest: a page reports the focus of its control
                if child.getState().contains(pyatspi.STATE_FOCUSED):
                    return child
            return None
        return walk(root or self.main, 0)

    def tab_to(self, role, name, limit=40, root=None):
        """Presses Tab until the control with this role and name has the focus (in the main
        window, or in the dialog root)."""
        seen = []
        for _ in range(limit):
            current = self.focused(root)
            seen.append("%s '%s'" % (role_name(current), name_of(current)) if current else "-")
            if current is not None and role_name(current) == role and name_of(current) == name:
                return current
            self.key("Tab")
            time.sleep(0.1)
        raise JourneyFailed("Tab never reached %s '%s'; the focus went: %s" %
                            (role, name, ", ".join(seen)))

    # Windows.
    def program_windows(self):
        """The program's managed X windows, bottom to top, with their geometry."""
        out = []
        for window in kxworld.stacking_order():
            if kxworld.window_pid(window) == self.process.pid:
                out.append((window, kxworld.window_geometry(window)))
        return out

    def dialogs(self):
        """The program's open questions and message boxes: top-level dialogs other than the
        main window that offer push buttons."""
        found = []
        for window in self.top_levels():
            try:
                if window is None or self._find(window, "push button", kxworld.CAPTION_CODES):
                    continue
                if name_of(window).startswith("Downloading file"):
                    continue  # the download window is a progress window with its Cancel
                if not window.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if role_name(window) in ("dialog", "alert", "file chooser") and \
                        self._find(window, "push button", None) is not None:
                    found.append(window)
            except Exception:
                continue
        return found

    def x_window_of(self, accessible, windows):
        """The X window of a top-level accessible: the one of its size, nearest its place."""
        rect = extents(accessible)
        same_size = [(w, r) for w, r in windows if abs(r[2] - rect[2]) <= 2 and
                     abs(r[3] - rect[3]) <= 2]
        if not same_size:
            return None, None
        same_size.sort(key=lambda wr: abs(wr[1][0] - rect[0]) + abs(wr[1][1] - rect[1]))
        return same_size[0]

    def main_x_rect(self, windows=None):
        windows = windows if windows is not None else self.program_windows()
        return self.x_window_of(self.main, windows)[1]

    def check_rule(self):
        """Whenever a question or message box is open it is the top window of the program, has
        the focus and lies within the main window; no progress or busy window covers it. The
        window manager's own stacking, focus and geometry are the truth here."""
        for dialog in self.dialogs():
            text = self.dialog_text(dialog) or name_of(dialog)
            for attempt in range(2):
                windows = wait_for("the question's window to be mapped", self.program_windows,
                                   timeout=10)
                window, rect = self.x_window_of(dialog, windows)
                active = kxworld.active_window()
                if window is not None and windows[-1][0] == window and active == window:
                    break
                time.sleep(0.7)  # the window manager may still be stacking a new window
            if window is None:
                raise JourneyFailed("question '%s' has no window" % text)
            if windows[-1][0] != window:
                raise JourneyFailed("question '%s' at %r is not the top window (top: %r)" %
                                    (text, rect, windows[-1][1]))
            if active != window:
                raise JourneyFailed("question '%s' does not have the focus" % text)
            main = self.main_x_rect(windows)
            if main is None or not inside(rect, main):
                raise JourneyFailed("question '%s' at %r lies outside the main window %r" %
                                    (text, rect, main))

    NAMED_ROLES = ("push button", "text", "list", "check box", "label", "combo box", "image",
                   "password text", "spin button", "toggle button", "radio button")

    def check_names(self, window):
        """Every control the window shows has a name a screen reader can speak; returns what the
        tree shows (role and name of each), for the log."""
        self.fresh()
        unnamed = []
        shown = []

        def walk(node, depth):
            if node is None or depth > 10:
                return
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                role = role_name(child)
                shown.append("%s%s '%s'" % ("  " * depth, role, name_of(child)[:60]))
                if role in self.NAMED_ROLES and not name_of(child).strip():
                    unnamed.append(role)
                if role != "list":
                    walk(child, depth + 1)
        walk(window, 0)
        log("%s '%s':\n%s" % (role_name(window), name_of(window), "\n".join(shown)))
        if unnamed:
            self.shot("unnamed-controls")
            raise JourneyFailed("window '%s' shows controls without a name: %s" %
                                (name_of(window), ", ".join(unnamed)))
        return shown

    @staticmethod
    def _rect_match(window_rect, accessible_rect, slack=3):
        return all(abs(a - b) <= slack for a, b in zip(window_rect, accessible_rect))

    def check_progress_centred(self):
        """Every progress window, busy window and message box is centred on the main window."""
        windows = self.program_windows()
        main_window, main = self.x_window_of(self.main, windows)
        for window, rect in windows:
            if window == main_window or rect[2] < 150 or rect[3] < 100:
                continue
            if not centred_on(rect, main):
                raise JourneyFailed("window %#x at %r is not centred on the main window %r" %
                                    (window, rect, main))

    def dialog_text(self, dialog):
        texts = []

        def walk(node, depth):
            if node is None or depth > 8:
                return
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if role_name(child) in ("label", "static", "text") and name_of(child):
                    texts.append(name_of(child))
                walk(child, depth + 1)
        try:
            walk(dialog, 0)
            if not texts and dialog.description:
                texts.append(dialog.description)
        except Exception:
            pass
        return " ".join(texts)

    def wait_dialog(self, contains, timeout=30.0):
        """Waits for a question or message box whose text contains `contains`; checks the rule
        on it and returns it."""
        def look():
            for dialog in self.dialogs():
                if contains in self.dialog_text(dialog) or contains in name_of(dialog):
                    return dialog
            return None
        dialog = wait_for("a message saying '%s'" % contains, look, timeout=timeout)
        self.shot("dialog")
        self.check_rule()
        self.check_names(dialog)
        return dialog

    def answer(self, dialog, button):
        self.press(button, root=dialog)
        wait_for("the message to close", lambda: not any(
            self.dialog_text(d) == self.dialog_text(dialog) for d in self.dialogs()), timeout=30)

    # The notice at the foot of a view: what the program says once an operation has ended.
    def notices(self):
        """The texts of the labels the main window shows now."""
        try:
            return [name_of(label) for label in self.find_all("label")]
        except Exception:
            return []

    def wait_notice(self, words, timeout=20.0):
        """Waits for a notice that holds `words`; returns its whole text."""
        def look():
            for text in self.notices():
                if words in text:
                    return text
            return None
        text = wait_for("a notice saying '%s'" % words, look, timeout=timeout)
        self.shot("notice")
        return text

    def success_notices(self):
        """The notices on screen that say work was done."""
        return [t for t in self.notices() if any(p in t for p in SUCCESS_PHRASES)]

    def wait_idle(self, timeout=60.0):
        """Waits until the main window takes commands again (no transfer running) and no
        message waits for an answer."""
        end = time.monotonic() + timeout
        while True:
            self.no_unexpected_dialog("while waiting for the main window")
            if self.main_enabled():
                time.sleep(0.2)
                self.no_unexpected_dialog("after the main window came back")
                return
            if time.monotonic() > end:
                raise JourneyFailed("timed out waiting for the main window to be enabled")
            time.sleep(0.2)

    def no_unexpected_dialog(self, when):
        open_dialogs = self.dialogs()
        if open_dialogs:
            self.shot("unexpected-message")
            raise JourneyFailed("a message is open %s: '%s' / '%s'" % (
                when, name_of(open_dialogs[0]), self.dialog_text(open_dialogs[0])))

    def shot(self, what):
        self.step += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.step, what))
        subprocess.run(["import", "-silent", "-window", "root", path], timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log("screenshot %s" % os.path.basename(path))
        return path

    def step_done(self, what):
        """After every step: a screenshot, and the rules every journey keeps."""
        self.shot(what)
        self.check_rule()
        self.check_progress_centred()

    def describe_tree(self, root=None, depth=0, limit=4):
        lines = []
        node = root or self.main
        self.fresh()

        def walk(n, d):
            if n is None or d > limit:
                return
            try:
                shown = n.getState().contains(pyatspi.STATE_SHOWING)
            except Exception:
                return
            if not shown and d > 0:
                return
            lines.append("  " * d + "%s '%s'%s" % (role_name(n), name_of(n),
                         (" (%d items)" % n.childCount) if role_name(n) == "list" else ""))
            if role_name(n) == "list":
                return
            for i in range(n.childCount):
                walk(n.getChildAtIndex(i), d + 1)
        walk(node, depth)
        return "\n".join(lines)


# What the notices of work done say; none may show after an operation that did not happen.
SUCCESS_PHRASES = ("backed up to your PC Database", "restored to the game cartridge",
                   "holds the new code list", "firmware upgrade is done")


def CAPTION_CODES_NAME():
    return kxworld.CAPTION_CODES
