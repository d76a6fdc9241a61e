#!/usr/bin/env python3
"""A stand-in for Norquil's web service for the Windows programs under Wine (scripts/test-windows).

    lab_web_server.py PORT_FILE [--tls CERT KEY]

Listens on 127.0.0.1 at a port the system picks and writes that port to PORT_FILE once it
accepts connections. Serves:
  GET  /                       a page (the feedback service is there)
  GET  /versionfinder/<any>     "999 http://www.norquil.example/omb3-999.exe"
  GET  /oversized               2 MB of "x"
  GET  /broken                  status 500
  POST /php-bin/app_feedback.php  answers one line per multipart part, "name|filename|type|size|sum",
                                  after "Script Completed" (sum: the bytes' sum modulo 2^32), and
                                  prints the same lines on its standard output
With --tls the same over HTTPS with the given certificate (self-signed: nobody should trust it).
"""
import http.server
import ssl
import sys
from email.parser import BytesParser
from email.policy import HTTP


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/":
            self.reply(200, b"<html>Norquil Devices</html>", "text/html")
        elif self.path.startswith("/versionfinder/"):
            self.reply(200, b"999 http://www.norquil.example/omb3-999.exe")
        elif self.path == "/oversized":
            self.reply(200, b"x" * (2 * 1024 * 1024))
        elif self.path == "/broken":
            self.reply(500, b"Script Completed")
        else:
            self.reply(404, b"not here")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        head = f"Content-Type: {self.headers.get('Content-Type', '')}\r\n\r\n".encode()
        message = BytesParser(policy=HTTP).parsebytes(head + body)
        lines = ["Script Completed"]
        if message.is_multipart():
            for part in message.iter_parts():
                data = part.get_payload(decode=True) or b""
                lines.append("|".join([
                    part.get_param("name", header="content-disposition") or "",
                    part.get_filename() or "",
                    part.get_content_type() if part.get_filename() else "",
                    str(len(data)),
                    str(sum(data) % 2**32),
                ]))
        # What arrived, for the script to look at.
        print("\n".join(lines[1:] + ["-- end of post"]), flush=True)
        self.reply(200, "\n".join(lines).encode())


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    # A client that stops an upload or refuses the certificate hangs up: nothing to report.
    server.handle_error = lambda request, address: None
    if len(sys.argv) == 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(sys.argv[1], "w") as out:
        out.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
