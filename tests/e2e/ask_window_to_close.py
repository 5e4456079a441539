#!/usr/bin/python3
"""Asks the shown windows of one process to close, as a window manager's close button does.

Sends each of them the WM_DELETE_WINDOW message, which GTK turns into the window's "delete-event". Under an
Xvfb without a window manager this is the only way to press a window's close button.

Usage: ask_window_to_close.py PID   (DISPLAY and XAUTHORITY name the X server)
Exits 1 when the process shows no window that takes the message.
"""

import sys

from Xlib import X, display, protocol


def shown_windows_of(screen_root, pid, pid_atom):
    for window in screen_root.query_tree().children:
        owner = window.get_full_property(pid_atom, X.AnyPropertyType)
        if owner and owner.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
            yield window


def main():
    pid = int(sys.argv[1])
    server = display.Display()
    pid_atom = server.intern_atom("_NET_WM_PID")
    protocols = server.intern_atom("WM_PROTOCOLS")
    delete_window = server.intern_atom("WM_DELETE_WINDOW")
    asked = 0
    for window in shown_windows_of(server.screen().root, pid, pid_atom):
        if delete_window not in (window.get_wm_protocols() or []):
            continue
        message = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete_window, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        asked += 1
    server.flush()
    server.close()
    if not asked:
        print(f"process {pid} shows no window that can be asked to close", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
