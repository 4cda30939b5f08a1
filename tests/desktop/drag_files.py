#!/usr/bin/python3
"""A second X client that drags files onto the screen with real pointer input
(XTest): it presses on a window of its own that offers the files as a
text/uri-list, moves until the toolkit has begun the drag, moves onto the
point given in one motion, waits until the window there accepts the drop,
and releases.
Each step waits for the state it needs, never for a time.

Usage: drag_files.py X Y URI [URI ...]; prints "dropped" or "not dropped"."""
import ctypes
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

tx, ty, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))


def move(x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)


def button(down):
    xtst.XTestFakeButtonEvent(display, 1, 1 if down else 0, 0)
    x11.XFlush(display)


state = {"context": None, "failed": False, "x": 60, "y": 60, "phase": "start"}
window = Gtk.Window(title="files to drop")
window.move(0, 0)
window.set_default_size(120, 120)
source = Gtk.EventBox()
source.add(Gtk.Label(label="files"))
window.add(source)
source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)
source.connect("drag-data-get", lambda w, ctx, data, info, t: data.set_uris(uris))
source.connect("drag-begin", lambda w, ctx: state.update(context=ctx))


def ended(widget, context):
    state["phase"] = "done"
    Gtk.main_quit()


source.connect("drag-end", ended)
source.connect("drag-failed", lambda w, ctx, result: state.update(failed=True) or False)


def step():
    phase = state["phase"]
    if phase == "start":
        move(state["x"], state["y"])
        button(True)
        state["phase"] = "begin"
    elif phase == "begin":
        # Past the drag threshold, a step at a time, until the drag began.
        if state["context"] is None:
            state["x"] += 2
            move(state["x"], state["y"])
        else:
            state["phase"] = "travel"
    elif phase == "travel":
        # Onto the point in one motion: the toolkit sends a window a position
        # only once that window has answered the one before, so one sent on
        # the way could be the last it hears of, where a release lands. The
        # window there hears of this point alone, and answers for it.
        state["x"], state["y"] = tx, ty
        move(tx, ty)
        state["phase"] = "accepted"
    elif phase == "accepted":
        # The window under the pointer takes the files as a copy.
        if state["context"].get_selected_action() == Gdk.DragAction.COPY:
            button(False)
            state["phase"] = "release"
        else:
            move(state["x"], state["y"])
    return phase not in ("release", "done")


window.connect("map-event", lambda *a: GLib.idle_add(step, priority=GLib.PRIORITY_LOW) and False)
window.show_all()
Gtk.main()
print("dropped" if state["phase"] == "done" and not state["failed"] else "not dropped")
