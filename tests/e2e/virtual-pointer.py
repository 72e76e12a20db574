#!/usr/bin/env python3
"""A pointer for a wlroots compositor that has none (a headless sway): one virtual pointer
(wlr-virtual-pointer), kept until this ends, so that the seat has a pointer and its clients
(XWayland, the bar and its menus) get the clicks the compositor is told to make (swaymsg seat
seat0 cursor ...). It speaks the Wayland wire protocol itself, needing nothing beyond Python, and
never destroys the pointer by a request but lets it go with the connection: sway 1.7 on wlroots
0.15 crashes on that request, as wlroots' own one-shot example client sends it.

usage: virtual-pointer.py; says "ready" once the compositor has made the pointer, and keeps it
until its standard input ends or it is ended.
"""
import os
import socket
import struct
import sys


class Wayland:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def event(self):
        while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("<II", self.buffer)[1] >> 16:
            data = self.sock.recv(4096)
            if not data:
                sys.exit("virtual pointer: the compositor went away")
            self.buffer += data
        obj, word = struct.unpack_from("<II", self.buffer)
        size = word >> 16
        payload, self.buffer = self.buffer[8:size], self.buffer[size:]
        if obj == 1 and word & 0xFFFF == 0:
            sys.exit("virtual pointer: protocol error %r" % (payload,))
        return obj, word & 0xFFFF, payload

    def roundtrip(self, on_event=lambda *e: None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))
        while True:
            obj, opcode, payload = self.event()
            if obj == callback:
                return
            on_event(obj, opcode, payload)


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main():
    wl = Wayland()
    registry = wl.new_id()
    wl.send(1, 1, struct.pack("<I", registry))
    globals_ = {}

    def on_global(obj, opcode, payload):
        if obj == registry and opcode == 0:
            name, length = struct.unpack_from("<II", payload)
            interface = payload[8:8 + length - 1].decode()
            globals_[interface] = name

    wl.roundtrip(on_global)
    if "zwlr_virtual_pointer_manager_v1" not in globals_ or "wl_seat" not in globals_:
        sys.exit("virtual pointer: the compositor offers no virtual pointers")
    manager, seat, pointer = wl.new_id(), wl.new_id(), wl.new_id()
    for interface, obj in (("zwlr_virtual_pointer_manager_v1", manager), ("wl_seat", seat)):
        wl.send(registry, 0, struct.pack("<I", globals_[interface]) + string(interface) + struct.pack("<II", 1, obj))
    wl.send(manager, 0, struct.pack("<II", seat, pointer))
    wl.roundtrip()

    print("ready", flush=True)
    sys.stdin.read()

if __name__ == "__main__":
    main()
