#!/usr/bin/env python3
"""A small SMTP server for the mail tests, on 127.0.0.1 only (Python's standard library).

Every message taken is saved in --dir as N.eml (as received) and N.json: the envelope
(from, recipients), the decoded Subject, From and To headers, the text body, whether the
session was encrypted and who authenticated, and the attachments, each decoded into
N-K-<file name>. The chosen port is written to --port-file once the server listens.

--starttls CERT KEY   offers STARTTLS (and refuses MAIL before it)
--tls CERT KEY        implicit TLS from the first byte
--auth USER:PASSWORD  requires AUTH PLAIN or LOGIN with these credentials
--refuse CODE         answers every MAIL FROM with CODE (e.g. 451 or 554)
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import socketserver
import ssl
import sys
import threading


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file", required=True)
    p.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--auth")
    p.add_argument("--refuse", type=int)
    return p.parse_args()


ARGS = parse_args()
COUNTER = [0]
LOCK = threading.Lock()


def context(pair):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(pair[0], pair[1])
    return ctx


def save(envelope_from, recipients, data, tls, user):
    with LOCK:
        COUNTER[0] += 1
        n = COUNTER[0]
    with open(os.path.join(ARGS.dir, "%d.eml" % n), "wb") as f:
        f.write(data)
    msg = email.message_from_bytes(data, policy=email.policy.default)
    info = {
        "from": envelope_from,
        "recipients": recipients,
        "subject": str(msg["Subject"] or ""),
        "header_from": str(msg["From"] or ""),
        "header_to": str(msg["To"] or ""),
        "tls": tls,
        "user": user,
        "body": "",
        "attachments": [],
    }
    k = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            k += 1
            name = "%d-%d-%s" % (n, k, os.path.basename(part.get_filename()))
            with open(os.path.join(ARGS.dir, name), "wb") as f:
                f.write(part.get_payload(decode=True))
            info["attachments"].append(
                {"file": name, "name": part.get_filename(), "type": part.get_content_type()})
        elif part.get_content_type() == "text/plain" and not info["body"]:
            info["body"] = part.get_content().replace("\r\n", "\n")
    tmp = os.path.join(ARGS.dir, "%d.json.tmp" % n)
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(info, f, ensure_ascii=False)
    os.rename(tmp, os.path.join(ARGS.dir, "%d.json" % n))


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        if ARGS.tls:
            self.request = context(ARGS.tls).wrap_socket(self.request, server_side=True)
            self.tls = True
        else:
            self.tls = False
        self.request.settimeout(30)
        super().setup()

    def send(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def readline(self):
        line = self.rfile.readline(65536)
        if not line:
            raise EOFError
        return line.decode("utf-8", "replace").rstrip("\r\n")

    def credentials_ok(self, user, password):
        return ARGS.auth is not None and "%s:%s" % (user, password) == ARGS.auth

    def handle(self):
        try:
            self.session()
        except (EOFError, ConnectionError, ssl.SSLError, socket.timeout, OSError):
            pass

    def session(self):
        self.send("220 sink ESMTP")
        user = None
        envelope_from = None
        recipients = []
        while True:
            line = self.readline()
            verb = line.split(" ", 1)[0].upper()
            arg = line[len(verb):].strip()
            if verb in ("EHLO", "HELO"):
                lines = ["sink"]
                if ARGS.starttls and not self.tls:
                    lines.append("STARTTLS")
                if ARGS.auth and (self.tls or not ARGS.starttls):
                    lines.append("AUTH PLAIN LOGIN")
                lines.append("8BITMIME")
                for i, l in enumerate(lines):
                    self.send(("250-" if i < len(lines) - 1 else "250 ") + l)
            elif verb == "STARTTLS" and ARGS.starttls and not self.tls:
                self.send("220 go ahead")
                self.wfile.flush()
                self.request = context(ARGS.starttls).wrap_socket(self.request, server_side=True)
                self.rfile = self.request.makefile("rb")
                self.wfile = self.request.makefile("wb")
                self.tls = True
                user = None
            elif verb == "AUTH" and ARGS.auth:
                parts = arg.split()
                mech = parts[0].upper() if parts else ""
                if mech == "PLAIN":
                    token = parts[1] if len(parts) > 1 else None
                    if token is None:
                        self.send("334 ")
                        token = self.readline()
                    fields = base64.b64decode(token).split(b"\0")
                    u, pw = fields[1].decode(), fields[2].decode()
                elif mech == "LOGIN":
                    if len(parts) > 1:
                        u = base64.b64decode(parts[1]).decode()
                    else:
                        self.send("334 VXNlcm5hbWU6")
                        u = base64.b64decode(self.readline()).decode()
                    self.send("334 UGFzc3dvcmQ6")
                    pw = base64.b64decode(self.readline()).decode()
                else:
                    self.send("504 unknown mechanism")
                    continue
                if self.credentials_ok(u, pw):
                    user = u
                    self.send("235 ok")
                else:
                    self.send("535 authentication failed")
            elif verb == "MAIL":
                if ARGS.starttls and not self.tls:
                    self.send("530 STARTTLS first")
                elif ARGS.auth and user is None:
                    self.send("530 authentication required")
                elif ARGS.refuse:
                    self.send("%d refused by the test" % ARGS.refuse)
                else:
                    envelope_from = arg.split(":", 1)[1].strip().split(" ")[0].strip("<>")
                    recipients = []
                    self.send("250 ok")
            elif verb == "RCPT":
                recipients.append(arg.split(":", 1)[1].strip().strip("<>"))
                self.send("250 ok")
            elif verb == "DATA":
                if envelope_from is None or not recipients:
                    self.send("503 no envelope")
                    continue
                self.send("354 go on")
                data = bytearray()
                while True:
                    raw = self.rfile.readline(1 << 20)
                    if not raw:
                        raise EOFError
                    if raw in (b".\r\n", b".\n"):
                        break
                    if raw.startswith(b".."):
                        raw = raw[1:]
                    data += raw
                save(envelope_from, recipients, bytes(data), self.tls, user)
                envelope_from = None
                recipients = []
                self.send("250 taken")
            elif verb == "RSET":
                envelope_from = None
                recipients = []
                self.send("250 ok")
            elif verb == "NOOP":
                self.send("250 ok")
            elif verb == "QUIT":
                self.send("221 bye")
                return
            else:
                self.send("502 not here")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    os.makedirs(ARGS.dir, exist_ok=True)
    server = Server(("127.0.0.1", ARGS.port), Session)
    tmp = ARGS.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, ARGS.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
