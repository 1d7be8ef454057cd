#!/usr/bin/env python3
"""A live RTSP server on 127.0.0.1 for the engine's tests, from GStreamer's RTSP server.

Serves a moving test pattern at
  /h264        H.264, the main size (--width x --height)
  /h264small   H.264, half that size
  /mjpeg       MJPEG (RTP/JPEG), the main size
(each after --prefix, when given). Prints "READY <port>" once it listens (port 0 picks a free one) and runs until it is
terminated or its standard input closes. Exits with 77 when GStreamer's Python bindings or
the plugins are missing, so that a caller can tell "not installed" from "broken".
"""
import argparse
import os
import signal
import sys
import threading

try:
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtspServer
except (ImportError, ValueError) as e:
    print("MISSING python3-gi / gir1.2-gst-rtsp-server-1.0: %s" % e, flush=True)
    sys.exit(77)


def quiet():
    """Nobody reads our output after READY: a full pipe must never stop us."""
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--width", type=int, default=640)
    ap.add_argument("--height", type=int, default=360)
    ap.add_argument("--fps", type=int, default=25)
    ap.add_argument("--prefix", default="")
    args = ap.parse_args()

    Gst.init(None)
    for element in ("videotestsrc", "x264enc", "rtph264pay", "jpegenc", "rtpjpegpay"):
        if Gst.ElementFactory.find(element) is None:
            print("MISSING GStreamer element %s (gstreamer1.0-plugins-base/-good/-ugly)" % element,
                  flush=True)
            sys.exit(77)

    def source(w, h, fps):
        return ("videotestsrc is-live=true pattern=smpte horizontal-speed=4 ! "
                "video/x-raw,format=I420,width=%d,height=%d,framerate=%d/1" % (w, h, fps))

    def h264(w, h):
        return ("( %s ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=%d "
                "bitrate=%d ! rtph264pay name=pay0 pt=96 config-interval=1 )"
                % (source(w, h, args.fps), args.fps, max(256, w * h * 3 // 1000)))

    mounts = {
        "/h264": h264(args.width, args.height),
        "/h264small": h264(args.width // 2, args.height // 2),
        "/mjpeg": "( %s ! jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26 )"
                  % source(args.width, args.height, min(args.fps, 15)),
    }

    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    for path, launch in mounts.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch)
        factory.set_shared(True)  # one encoder however many clients watch
        server.get_mount_points().add_factory(args.prefix + path, factory)
    if server.attach(None) == 0:
        print("FAILED to listen on port %d" % args.port, flush=True)
        sys.exit(1)

    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())

    def watch_stdin():
        sys.stdin.read()  # ends when the test goes away
        GLib.idle_add(loop.quit)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("READY %d" % server.get_bound_port(), flush=True)
    quiet()
    loop.run()


if __name__ == "__main__":
    main()
