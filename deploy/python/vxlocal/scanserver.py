"""Small HTTPS server for the scan pages of the local cloud.

Usage: python3 -m vxlocal.scanserver --port PORT --bucket BUCKET --root DIR
           --start-page FILE --cert CERT --key KEY --pid-file FILE --log-file FILE
           --s3-port PORT --user-bucket BUCKET

Serves on 127.0.0.1 over TLS:
  /                      the start page of the default run (FILE)
  /BUCKET/<file>         the files under DIR, read-only, as a path-style
                         storage address would; the pages read their query
                         strings themselves
  /BUCKET/object?key=K   the object K (percent-encoded, "<user folder>/<name>")
                         of the user bucket, read from the local store with a
                         signed request; 400 for a key outside a user folder,
                         404 for a missing object, with a Korean message
"""

import argparse
import http.server
import mimetypes
import os
import posixpath
import ssl
import sys
import urllib.parse

from vxlocal import s3

OBJECT_PAGE = 'object'
MAX_KEY_BYTES = 1024
CHUNK = 64 * 1024

MSG_BAD_KEY = '잘못된 파일 경로입니다. 사용자 폴더 안의 파일만 열 수 있습니다.'
MSG_MISSING = '클라우드에 파일이 없습니다: %s'
MSG_REFUSED = '클라우드 저장소가 요청을 거절했습니다 (HTTP %d).'
MSG_UNREACHABLE = '클라우드 저장소에 연결할 수 없습니다.'


def object_key(query):
    """The object key named by the query "key=<percent-encoded key>", or None
    when the query names none or a key that is not a file inside a user
    folder: fewer than two segments, an empty, "." or ".." segment, control
    characters, a backslash, bytes that are not UTF-8, or over 1024 bytes."""
    values = [part[4:] for part in query.split('&') if part.startswith('key=')]
    if len(values) != 1:
        return None
    raw = urllib.parse.unquote_to_bytes(values[0])
    if not raw or len(raw) > MAX_KEY_BYTES:
        return None
    try:
        key = raw.decode('utf-8')
    except UnicodeDecodeError:
        return None
    if any(ord(ch) < 0x20 or ord(ch) == 0x7f or ch == '\\' for ch in key):
        return None
    segments = key.split('/')
    if len(segments) < 2 or any(s in ('', '.', '..') for s in segments):
        return None
    return key


_MAGIC = [
    (b'\x89PNG\r\n\x1a\n', 'image/png'),
    (b'\xff\xd8\xff', 'image/jpeg'),
    (b'GIF87a', 'image/gif'),
    (b'GIF89a', 'image/gif'),
    (b'BM', 'image/bmp'),
    (b'%PDF-', 'application/pdf'),
    (b'II*\x00', 'image/tiff'),
    (b'MM\x00*', 'image/tiff'),
]


def content_type(key, head):
    """The type of an object from its first bytes (what it really is, not
    what an uploader claimed); memos are UTF-8 text."""
    if key.upper().endswith('.MMO'):
        return 'text/plain; charset=utf-8'
    if head[:4] == b'RIFF' and head[8:12] == b'WEBP':
        return 'image/webp'
    for magic, ctype in _MAGIC:
        if head.startswith(magic):
            return ctype
    text = head[:1024]
    if text.startswith(b'\xef\xbb\xbf'):
        text = text[3:]
    text = text.lstrip().lower()
    if text.startswith((b'<?xml', b'<svg', b'<!--', b'<!doctype svg')) and b'<svg' in text:
        return 'image/svg+xml'
    return 'application/octet-stream'


class ScanPageHandler(http.server.BaseHTTPRequestHandler):
    server_version = 'vx-scan/1'
    timeout = 30
    root = '.'
    prefix = '/'
    start_page = None
    store = None          # s3.Client of the local store
    user_bucket = None
    log_file = None

    # ------------------------------------------------------------ files

    def _resolve(self, path):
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

    def _send_text(self, status, text, head_only):
        body = (text + '\n').encode('utf-8')
        self.send_response(status)
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        if not head_only:
            self.wfile.write(body)

    def _send_file(self, full, head_only):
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

    # ------------------------------------------------------------ objects

    def _send_object(self, query, head_only):
        key = object_key(query)
        if key is None:
            self._send_text(400, MSG_BAD_KEY, head_only)
            return
        try:
            resp = self.store.request('GET', self.user_bucket, key)
        except OSError:
            self._send_text(502, MSG_UNREACHABLE, head_only)
            return
        try:
            if resp.status == 404:
                self._send_text(404, MSG_MISSING % key, head_only)
                return
            if resp.status != 200:
                self._send_text(502, MSG_REFUSED % resp.status, head_only)
                return
            first = resp.read(CHUNK)
            self.send_response(200)
            self.send_header('Content-Type', content_type(key, first))
            length = resp.getheader('Content-Length')
            if length is not None:
                self.send_header('Content-Length', length)
            self.send_header('Cache-Control', 'no-store')
            self.send_header('X-Content-Type-Options', 'nosniff')
            # Opened on its own, a drawing never runs as a page of this site.
            self.send_header('Content-Security-Policy', "default-src 'none'; sandbox")
            self.end_headers()
            if head_only:
                return
            while first:
                self.wfile.write(first)
                first = resp.read(CHUNK)
        finally:
            resp.close()

    # ------------------------------------------------------------ requests

    def _send(self, head_only):
        parts = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parts.path)
        try:
            if path == '/' and self.start_page:
                self._send_file(self.start_page, head_only)
            elif path == self.prefix + OBJECT_PAGE and self.store is not None:
                self._send_object(parts.query, head_only)
            else:
                full = self._resolve(path)
                if full is None:
                    self._send_text(404, 'Not Found', head_only)
                else:
                    self._send_file(full, head_only)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def do_GET(self):
        self._send(False)

    def do_HEAD(self):
        self._send(True)

    def log_message(self, fmt, *args):
        if self.log_file:
            self.log_file.write('%s - %s\n' % (self.address_string(), fmt % args))
            self.log_file.flush()


def main():
    parser = argparse.ArgumentParser(prog='vxlocal.scanserver')
    for name in ('port', 'bucket', 'root', 'start-page', 'cert', 'key', 'pid-file', 'log-file',
                 's3-port', 'user-bucket'):
        parser.add_argument('--' + name, required=True)
    args = parser.parse_args()
    try:
        os.setsid()
    except OSError:
        pass

    ScanPageHandler.root = args.root
    ScanPageHandler.prefix = '/' + args.bucket.strip('/') + '/'
    ScanPageHandler.start_page = args.start_page
    ScanPageHandler.store = s3.Client(args.s3_port)
    ScanPageHandler.user_bucket = args.user_bucket
    ScanPageHandler.log_file = open(args.log_file, 'a')
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    httpd = http.server.ThreadingHTTPServer(('127.0.0.1', int(args.port)), ScanPageHandler)
    httpd.daemon_threads = True
    # The handshake runs in the request's thread, not in accept(), so one
    # stalled client cannot hold up the others.
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True,
                                       do_handshake_on_connect=False)

    tmp = args.pid_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write('%d\n' % os.getpid())
    os.rename(tmp, args.pid_file)
    httpd.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
