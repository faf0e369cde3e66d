"""Small HTTPS server for the scan pages of the local cloud.

Usage: python3 -m vxlocal.scanserver PORT BUCKET ROOT CERT KEY PID_FILE LOG_FILE

Serves the files under ROOT, read-only, on 127.0.0.1 over TLS at
/BUCKET/<file>, as a path-style storage address would. Query strings are
ignored by the server; the pages read them themselves.
"""

import http.server
import mimetypes
import os
import posixpath
import ssl
import sys
import urllib.parse


class ScanPageHandler(http.server.BaseHTTPRequestHandler):
    server_version = 'vx-scan/1'
    timeout = 30
    root = '.'
    prefix = '/'
    log_file = None

    def _resolve(self):
        path = urllib.parse.urlsplit(self.path).path
        path = urllib.parse.unquote(path)
        if not path.startswith(self.prefix):
            return None
        rel = posixpath.normpath(path[len(self.prefix):])
        if rel in ('.', '') or rel.startswith('/') or rel.startswith('..'):
            return None
        full = os.path.join(self.root, rel)
        full = os.path.realpath(full)
        root = os.path.realpath(self.root)
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def _send(self, head_only):
        full = self._resolve()
        if full is None:
            body = b'Not Found\n'
            self.send_response(404)
            self.send_header('Content-Type', 'text/plain; charset=utf-8')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            if not head_only:
                self.wfile.write(body)
            return
        with open(full, 'rb') as f:
            body = f.read()
        ctype = mimetypes.guess_type(full)[0] or 'application/octet-stream'
        if ctype.startswith('text/') or ctype in ('application/javascript',):
            ctype += '; charset=utf-8'
        self.send_response(200)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        if not head_only:
            self.wfile.write(body)

    def do_GET(self):
        self._send(False)

    def do_HEAD(self):
        self._send(True)

    def log_message(self, fmt, *args):
        if self.log_file:
            self.log_file.write('%s - %s\n' % (self.address_string(),
                                               fmt % args))
            self.log_file.flush()


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    port, bucket, root, cert, key, pid_file, log_path = sys.argv[1:8]
    try:
        os.setsid()
    except OSError:
        pass

    ScanPageHandler.root = root
    ScanPageHandler.prefix = '/' + bucket.strip('/') + '/'
    ScanPageHandler.log_file = open(log_path, 'a')
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    httpd = http.server.ThreadingHTTPServer(('127.0.0.1', int(port)),
                                            ScanPageHandler)
    httpd.daemon_threads = True
    # The handshake runs in the request's thread, not in accept(), so one
    # stalled client cannot hold up the others.
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True,
                                       do_handshake_on_connect=False)

    tmp = pid_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write('%d\n' % os.getpid())
    os.rename(tmp, pid_file)
    httpd.serve_forever()


if __name__ == '__main__':
    main()
