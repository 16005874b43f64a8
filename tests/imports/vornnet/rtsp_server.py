#!/usr/bin/env python3
"""Serves a live test stream over RTSP on 127.0.0.1 for the RTSP tests.
Prints "ready PORT" once it accepts connections and runs until stdin closes
or it is terminated.

usage: rtsp_server.py USER PASSWORD [--stream NAME] [--udp-only] [--port N]

Streams, each set up as some camera sends it:
  h264           x264 with a key frame a second and parameter sets in-band
  intra-refresh  x264 with periodic intra refresh: no IDR after the first
  config-every   parameter sets before every key frame (config-interval=-1)
  mjpeg          JPEG pictures in full-range YUV
  audio-only     one G.711 audio stream and no video
  garbage        random bytes sent as H.264 RTP, with no parameter sets
"""
import argparse
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

PICTURE = ("videotestsrc is-live=true pattern=ball ! "
           "video/x-raw,width=352,height=288,framerate=25/1 ! ")
X264 = "x264enc tune=zerolatency speed-preset=ultrafast "

STREAMS = {
    "h264": PICTURE + X264 + "key-int-max=25 ! rtph264pay name=pay0 pt=96 config-interval=1",
    "intra-refresh": PICTURE + X264 + "intra-refresh=true key-int-max=0 ! "
                     "rtph264pay name=pay0 pt=96 config-interval=1",
    "config-every": PICTURE + X264 + "key-int-max=10 ! rtph264pay name=pay0 pt=96 config-interval=-1",
    "mjpeg": PICTURE.replace("video/x-raw,", "video/x-raw,format=I420,") +
             "jpegenc ! rtpjpegpay name=pay0 pt=26",
    "audio-only": "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! "
                  "rtppcmupay name=pay0 pt=0",
    "garbage": "fakesrc is-live=true format=time do-timestamp=true sizetype=fixed sizemax=1200 filltype=random "
               "datarate=30000 ! "
               "video/x-h264,stream-format=avc,alignment=au ! rtph264pay name=pay0 pt=96",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--stream", default="h264", choices=sorted(STREAMS))
    parser.add_argument("--udp-only", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))

    auth = GstRtspServer.RTSPAuth()
    token = GstRtspServer.RTSPToken()
    token.set_string("media.factory.role", args.user)
    auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
    server.set_auth(auth)

    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch("( " + STREAMS[args.stream] + " )")
    if args.udp_only:
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP)
    # A shared media that a refused SETUP tears down answers the client's
    # next DESCRIBE with 503 while it unprepares; a camera does not.
    factory.set_shared(not args.udp_only)
    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_permission_for_role(args.user, "media.factory.access", True)
    permissions.add_permission_for_role(args.user, "media.factory.construct", True)
    factory.set_permissions(permissions)
    server.get_mount_points().add_factory("/live", factory)

    loop = GLib.MainLoop()
    if server.attach(None) == 0:
        print("cannot attach", flush=True)
        return 1
    print("ready %d" % server.get_bound_port(), flush=True)

    def wait_stdin():
        sys.stdin.read()
        GLib.idle_add(loop.quit)

    threading.Thread(target=wait_stdin, daemon=True).start()
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
