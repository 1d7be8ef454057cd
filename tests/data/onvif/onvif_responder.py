#!/usr/bin/env python3
"""A small ONVIF Profile S device for the engine's tests, on 127.0.0.1.

Answers the device, media and PTZ calls the engine makes, checks every call but
GetSystemDateAndTime for a WS-Security UsernameToken with a correct password digest (a
wrong or missing one gets the NotAuthorized fault), and points GetStreamUri at the RTSP
server given by --rtsp-port. The addresses it hands out name a host that is not there
(192.0.2.10): a client must keep to the host it connected to. Every call is written as one
line "CALL <operation> [details]" to --log. Prints "READY <port>".
--http-digest also asks for HTTP digest authentication. --snapshot names a JPEG file served
at the snapshot address.

A UsernameToken whose Created is more than five minutes from the device's clock is refused;
--clock-offset puts that clock (and the time it tells) that many seconds off ours.
Hostile modes: --behave trickle sends every answer one byte per --trickle-seconds;
--behave silent reads the request and never answers; --late N prints READY at once but
listens only N seconds later; --listen-when FILE prints READY at once but listens only once
FILE exists (the test decides when the camera comes up); --delay-seconds S waits S seconds
before every SOAP answer (with --delay-only OP,OP before those operations' answers only);
--pad-profiles N pads GetProfiles' answer to about N bytes (still well-formed SOAP). --stream-prefix P puts P before the stream paths it hands out (the RTSP
server's --prefix).
"""
import argparse
import base64
import datetime
import hashlib
import http.server
import os
import re
import sys
import socket
import threading
import time
import xml.etree.ElementTree as ET

FOREIGN_HOST = "192.0.2.10"
SOAP = "http://www.w3.org/2003/05/soap-envelope"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
WSU = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
NS = ('xmlns:s="%s" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
      'xmlns:trt="http://www.onvif.org/ver10/media/wsdl" '
      'xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl" '
      'xmlns:tt="http://www.onvif.org/ver10/schema" '
      'xmlns:ter="http://www.onvif.org/ver10/error"' % SOAP)

args = None
log_lock = threading.Lock()
presets = {"1": "Gate"}


def log(line):
    with log_lock:
        if args.log:
            with open(args.log, "a") as f:
                f.write(line + "\n")


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope %s><s:Body>%s</s:Body>'
            '</s:Envelope>' % (NS, body)).encode()


def fault(code, subcode, text):
    return envelope('<s:Fault><s:Code><s:Value>s:%s</s:Value><s:Subcode><s:Value>%s</s:Value>'
                    '</s:Subcode></s:Code><s:Reason><s:Text xml:lang="en">%s</s:Text>'
                    '</s:Reason></s:Fault>' % (code, subcode, text))


def local(tag):
    return tag.rsplit("}", 1)[-1]


def token_ok(root):
    sec = root.find(".//{%s}Security" % WSSE)
    if sec is None:
        return False
    ut = sec.find("{%s}UsernameToken" % WSSE)
    if ut is None:
        return False
    user = ut.findtext("{%s}Username" % WSSE) or ""
    digest = ut.findtext("{%s}Password" % WSSE) or ""
    nonce = base64.b64decode(ut.findtext("{%s}Nonce" % WSSE) or "")
    created = ut.findtext("{%s}Created" % WSU) or ""
    try:
        when = datetime.datetime.strptime(created[:19], "%Y-%m-%dT%H:%M:%S").replace(
            tzinfo=datetime.timezone.utc)
    except ValueError:
        return False
    if abs((when - device_now()).total_seconds()) > 300:
        return False
    expect = base64.b64encode(hashlib.sha1(nonce + created.encode() + args.password.encode())
                              .digest()).decode()
    return user == args.user and digest == expect


def device_now():
    return (datetime.datetime.now(datetime.timezone.utc)
            + datetime.timedelta(seconds=args.clock_offset))


def profile(token, name, encoding, w, h):
    return ('<trt:Profiles token="%s" fixed="true"><tt:Name>%s</tt:Name>'
            '<tt:VideoEncoderConfiguration token="enc_%s"><tt:Name>e</tt:Name>'
            '<tt:Encoding>%s</tt:Encoding><tt:Resolution><tt:Width>%d</tt:Width>'
            '<tt:Height>%d</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration>'
            '<tt:PTZConfiguration token="ptz0"><tt:Name>ptz</tt:Name></tt:PTZConfiguration>'
            '</trt:Profiles>' % (token, name, token, encoding, w, h))


def answer(op, root, port):
    base = "http://%s:%d/onvif" % (FOREIGN_HOST, port)
    text = lambda name: (root.find(".//{*}%s" % name).text
                         if root.find(".//{*}%s" % name) is not None else "")
    if op == "GetSystemDateAndTime":
        now = device_now()
        return ('<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>'
                '<tt:DateTimeType>NTP</tt:DateTimeType><tt:UTCDateTime><tt:Time><tt:Hour>%d'
                '</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time><tt:Date>'
                '<tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>'
                '</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>'
                % (now.hour, now.minute, now.second, now.year, now.month, now.day))
    if op == "GetCapabilities":
        return ('<tds:GetCapabilitiesResponse><tds:Capabilities>'
                '<tt:Device><tt:XAddr>%s/device_service</tt:XAddr></tt:Device>'
                '<tt:Media><tt:XAddr>%s/media_service</tt:XAddr></tt:Media>'
                '<tt:PTZ><tt:XAddr>%s/ptz_service</tt:XAddr></tt:PTZ>'
                '</tds:Capabilities></tds:GetCapabilitiesResponse>' % (base, base, base))
    if op == "GetDeviceInformation":
        return ('<tds:GetDeviceInformationResponse><tds:Manufacturer>Vyra Test</tds:Manufacturer>'
                '<tds:Model>%s</tds:Model><tds:FirmwareVersion>1.0</tds:FirmwareVersion>'
                '<tds:SerialNumber>0001</tds:SerialNumber><tds:HardwareId>1</tds:HardwareId>'
                '</tds:GetDeviceInformationResponse>' % args.model)
    if op == "GetProfiles":
        main = "JPEG" if args.main == "mjpeg" else "H264"
        pad = "<tt:Extension>%s</tt:Extension>" % ("x" * args.pad_profiles) if args.pad_profiles else ""
        return ('<trt:GetProfilesResponse>%s%s%s</trt:GetProfilesResponse>'
                % (profile("main", "Main", main, args.width, args.height),
                   profile("sub", "Sub", "H264", args.width // 2, args.height // 2), pad))
    if op == "GetStreamUri":
        path = {"main": "/" + args.main, "sub": "/h264small"}.get(text("ProfileToken"))
        if path is None:
            return None
        path = args.stream_prefix + path
        return ('<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://%s:%d%s</tt:Uri>'
                '<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>'
                '<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout>'
                '</trt:MediaUri></trt:GetStreamUriResponse>' % (FOREIGN_HOST, args.rtsp_port, path))
    if op == "GetSnapshotUri":
        return ('<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>http://%s:%d/snapshot.jpg'
                '</tt:Uri></trt:MediaUri></trt:GetSnapshotUriResponse>' % (FOREIGN_HOST, port))
    if op == "GetPresets":
        return ('<tptz:GetPresetsResponse>%s</tptz:GetPresetsResponse>'
                % "".join('<tptz:Preset token="%s"><tt:Name>%s</tt:Name></tptz:Preset>' % kv
                          for kv in sorted(presets.items())))
    if op == "SetPreset":
        tok = text("PresetToken") or str(len(presets) + 1)
        presets[tok] = text("PresetName")
        return ('<tptz:SetPresetResponse><tptz:PresetToken>%s</tptz:PresetToken>'
                '</tptz:SetPresetResponse>' % tok)
    if op == "RemovePreset":
        presets.pop(text("PresetToken"), None)
        return "<tptz:RemovePresetResponse/>"
    if op in ("ContinuousMove", "Stop", "GotoPreset", "GotoHomePosition"):
        return "<tptz:%sResponse/>" % op
    return None


def details(op, root):
    if op == "ContinuousMove":
        pt = root.find(".//{*}PanTilt")
        z = root.find(".//{*}Zoom")
        return "pan=%s tilt=%s zoom=%s" % (pt.get("x") if pt is not None else "",
                                           pt.get("y") if pt is not None else "",
                                           z.get("x") if z is not None else "")
    for name in ("PresetToken", "PresetName", "ProfileToken"):
        el = root.find(".//{*}%s" % name)
        if el is not None and op not in ("GetProfiles",):
            return "%s=%s" % (name, el.text or "")
    return ""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def send(self, status, body, ctype="application/soap+xml; charset=utf-8", extra=()):
        if args.behave == "trickle":
            head = "HTTP/1.1 %d X\r\nContent-Type: %s\r\nContent-Length: %d\r\n" % (
                status, ctype, len(body))
            head += "".join("%s: %s\r\n" % kv for kv in extra) + "\r\n"
            try:
                for byte in head.encode() + body:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(args.trickle_seconds)
            except OSError:
                pass
            self.close_connection = True
            return
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def digest_ok(self):
        if not args.http_digest:
            return True
        h = self.headers.get("Authorization", "")
        if not h.startswith("Digest "):
            return False
        f = dict(re.findall(r'(\w+)="?([^",]*)"?', h[7:]))
        ha1 = hashlib.md5(("%s:onvif:%s" % (args.user, args.password)).encode()).hexdigest()
        ha2 = hashlib.md5(("%s:%s" % (self.command, f.get("uri", ""))).encode()).hexdigest()
        if "qop" in f:
            resp = hashlib.md5(("%s:%s:%s:%s:%s:%s" % (ha1, f.get("nonce"), f.get("nc"),
                                f.get("cnonce"), f.get("qop"), ha2)).encode()).hexdigest()
        else:
            resp = hashlib.md5(("%s:%s:%s" % (ha1, f.get("nonce"), ha2)).encode()).hexdigest()
        return f.get("username") == args.user and f.get("response") == resp

    def challenge(self):
        self.send(401, b"", "text/plain",
                  [("WWW-Authenticate", 'Digest realm="onvif", qop="auth", nonce="%s"'
                    % os.urandom(8).hex())])

    def do_GET(self):
        if self.path != "/snapshot.jpg" or not args.snapshot:
            self.send(404, b"", "text/plain")
            return
        if not self.digest_ok():
            self.challenge()
            return
        log("CALL snapshot")
        with open(args.snapshot, "rb") as f:
            self.send(200, f.read(), "image/jpeg")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if args.behave == "silent":
            log("CALL held")
            self.rfile.read(1)  # until the client gives up
            self.close_connection = True
            return
        if not self.digest_ok():
            self.challenge()
            return
        try:
            root = ET.fromstring(body)
            op = local(list(root.find("{%s}Body" % SOAP))[0].tag)
        except Exception:
            self.send(400, fault("Sender", "ter:WellFormed", "bad request"))
            return
        port = self.server.server_address[1]
        if op != "GetSystemDateAndTime" and not token_ok(root):
            log("CALL %s refused" % op)
            self.send(400, fault("Sender", "ter:NotAuthorized", "Sender not Authorized"))
            return
        log(("CALL %s %s" % (op, details(op, root))).rstrip())
        if args.delay_seconds > 0 and (not args.delay_only or op in args.delay_only.split(",")):
            time.sleep(args.delay_seconds)
        result = answer(op, root, port)
        if result is None:
            self.send(400, fault("Sender", "ter:ActionNotSupported", op))
        else:
            self.send(200, envelope(result))


def quiet():
    """Nobody reads our output after READY: a full pipe must never stop us."""
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)


def main():
    global args
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--rtsp-port", type=int, required=True)
    ap.add_argument("--user", default="admin")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--model", default="TestCam-1")
    ap.add_argument("--main", default="h264", choices=["h264", "mjpeg"])
    ap.add_argument("--width", type=int, default=640)
    ap.add_argument("--height", type=int, default=360)
    ap.add_argument("--http-digest", action="store_true")
    ap.add_argument("--snapshot", default="")
    ap.add_argument("--log", default="")
    ap.add_argument("--clock-offset", type=int, default=0)
    ap.add_argument("--behave", default="normal", choices=["normal", "trickle", "silent"])
    ap.add_argument("--trickle-seconds", type=float, default=6.0)
    ap.add_argument("--late", type=float, default=0.0)
    ap.add_argument("--pad-profiles", type=int, default=0)
    ap.add_argument("--listen-when", default="")
    ap.add_argument("--delay-seconds", type=float, default=0.0)
    ap.add_argument("--delay-only", default="")
    ap.add_argument("--stream-prefix", default="")
    args = ap.parse_args()
    held = args.late > 0 or args.listen_when
    if held:
        # The port is chosen now and told at once; nobody listens there until later.
        probe = socket.socket()
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        probe.bind(("127.0.0.1", args.port))
        args.port = probe.getsockname()[1]
        probe.close()
        print("READY %d" % args.port, flush=True)
        quiet()
        if args.listen_when:
            while not os.path.exists(args.listen_when):
                time.sleep(0.05)
        else:
            time.sleep(args.late)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    if not held:
        print("READY %d" % server.server_address[1], flush=True)
        quiet()
    log("UP")
    server.serve_forever()


if __name__ == "__main__":
    main()
