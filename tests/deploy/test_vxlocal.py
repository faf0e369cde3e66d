"""The local cloud's own Python parts: the request signer, the scan server's
checks of object keys and content types and its answers, the seeding rule and
the demo files.

Run: PYTHONPATH=deploy/python /usr/bin/python3 -m unittest discover -s tests/deploy
"""

import hashlib
import http.client
import http.server
import io
import shutil
import subprocess
import tempfile
import threading
import unittest

from vxlocal import demodata, s3, scanserver, seed

EMPTY = s3.EMPTY_SHA256


class SignerTest(unittest.TestCase):
    # Published Signature V4 examples: the S3 guide's (bucket "examplebucket")
    # and the generic suite's (service "service").
    S3_KEY = ('AKIAIOSFODNN7EXAMPLE', 'wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY')
    SUITE_KEY = ('AKIDEXAMPLE', 'wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY')

    def test_reference_signatures(self):
        s3_host = 'examplebucket.s3.amazonaws.com'
        put_body = b'Welcome to Amazon S3.'
        put_hash = hashlib.sha256(put_body).hexdigest()
        cases = [
            ('S3 GET with a range', self.S3_KEY, 's3', '20130524T000000Z', 'GET', '/test.txt', [],
             {'host': s3_host, 'range': 'bytes=0-9', 'x-amz-content-sha256': EMPTY}, EMPTY,
             'f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41'),
            ('S3 PUT with "$" in the key', self.S3_KEY, 's3', '20130524T000000Z', 'PUT',
             '/' + s3.uri_encode('test$file.text', True), [],
             {'date': 'Fri, 24 May 2013 00:00:00 GMT', 'host': s3_host,
              'x-amz-content-sha256': put_hash, 'x-amz-storage-class': 'REDUCED_REDUNDANCY'},
             put_hash, '98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd'),
            ('S3 listing query', self.S3_KEY, 's3', '20130524T000000Z', 'GET', '/',
             [('max-keys', '2'), ('prefix', 'J')],
             {'host': s3_host, 'x-amz-content-sha256': EMPTY}, EMPTY,
             '34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7'),
            ('suite, query order', self.SUITE_KEY, 'service', '20150830T123600Z', 'GET', '/',
             [('Param2', 'value2'), ('Param1', 'value1')], {'host': 'example.amazonaws.com'},
             EMPTY, 'b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500'),
            ('suite, UTF-8 path', self.SUITE_KEY, 'service', '20150830T123600Z', 'GET',
             '/' + s3.uri_encode('\u1234', True), [], {'host': 'example.amazonaws.com'}, EMPTY,
             '8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85'),
            ('suite, space in the path', self.SUITE_KEY, 'service', '20150830T123600Z', 'GET',
             '/' + s3.uri_encode('example space/', True), [], {'host': 'example.amazonaws.com'},
             EMPTY, '652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741'),
        ]
        for (name, (key, secret), service, when, method, path, query, headers, payload,
             signature) in cases:
            with self.subTest(name):
                region = 'us-east-1'
                signed = dict(headers, **{'x-amz-date': when})
                auth = s3.authorization(method, path, query, signed, payload, key, secret, region,
                                        service, when)
                self.assertTrue(auth.endswith('Signature=' + signature), auth)
                self.assertIn('Credential=%s/%s/%s/%s/aws4_request' % (key, when[:8], region,
                                                                       service), auth)

    def test_key_encoding(self):
        self.assertEqual(s3.uri_encode('a b/1층+~.KX5', True), 'a%20b/1%EC%B8%B5%2B~.KX5')
        self.assertEqual(s3.uri_encode('a/b', False), 'a%2Fb')


class ObjectKeyTest(unittest.TestCase):
    def test_keys(self):
        cases = [
            ('key=demo_drawing7%2F1%EC%B8%B5%20%ED%8F%89%EB%A9%B4%EB%8F%84.KX5',
             'demo_drawing7/1층 평면도.KX5'),
            ('key=demo_drawing7/site+plan%20A.KX5', 'demo_drawing7/site+plan A.KX5'),
            ('x=1&key=u_p/a%25b.MMO', 'u_p/a%b.MMO'),
            ('key=u_p/sub/a.KX5', 'u_p/sub/a.KX5'),
            # refused: outside a user folder, walking up, odd bytes, no or two keys
            ('key=a.KX5', None),
            ('key=', None),
            ('', None),
            ('key=/7kx3-user/u_p/a.KX5', None),
            ('key=u_p/', None),
            ('key=u_p//a.KX5', None),
            ('key=u_p/../other_user/a.KX5', None),
            ('key=..%2Fvx-other%2Fa.KX5', None),
            ('key=u_p/./a.KX5', None),
            ('key=u_p/a%0A.KX5', None),
            ('key=u_p%5C..%5Ca.KX5', None),
            ('key=u_p/%FF.KX5', None),
            ('key=u_p/' + 'a' * 1100, None),
            ('key=u_p/a&key=u_p/b', None),
        ]
        for query, key in cases:
            with self.subTest(query[:60]):
                self.assertEqual(scanserver.object_key(query), key)


class ContentTypeTest(unittest.TestCase):
    def test_types(self):
        cases = [
            ('u/a.KX5', b'\x89PNG\r\n\x1a\n....', 'image/png'),
            ('u/a.KX5', b'\xff\xd8\xff\xe0..JFIF', 'image/jpeg'),
            ('u/a.KX5', b'GIF89a..', 'image/gif'),
            ('u/a.KX5', b'RIFF\x10\x00\x00\x00WEBPVP8 ', 'image/webp'),
            ('u/a.KX5', b'\xef\xbb\xbf  <?xml version="1.0"?>\n<svg xmlns="...">', 'image/svg+xml'),
            ('u/a.KX5', b'<svg width="1"></svg>', 'image/svg+xml'),
            ('u/a.KX5', b'<html><script>alert(1)</script></html>', 'application/octet-stream'),
            ('u/a.KX5', b'<?xml version="1.0"?><note/>', 'application/octet-stream'),
            ('u/a.KX5', b'%PDF-1.4', 'application/pdf'),
            ('u/a.KX5', b'II*\x00', 'image/tiff'),
            ('u/a.KX5', b'', 'application/octet-stream'),
            ('u/note.MMO', b'<svg>', 'text/plain; charset=utf-8'),
            ('u/note.mmo', b'\x89PNG', 'text/plain; charset=utf-8'),
        ]
        for key, head, ctype in cases:
            with self.subTest(head[:20]):
                self.assertEqual(scanserver.content_type(key, head), ctype)


class FakeResponse(io.BytesIO):
    def __init__(self, status, body=b''):
        super().__init__(body)
        self.status = status
        self.length = len(body)

    def getheader(self, name):
        return str(self.length) if name == 'Content-Length' else None


class FakeReader(object):
    """Stands in for the store behind the object reader."""

    def __init__(self, answers):
        self.answers = answers   # key -> FakeResponse, or an exception to raise
        self.asked = []

    def request(self, method, bucket, key):
        self.asked.append((method, bucket, key))
        answer = self.answers[key]
        if isinstance(answer, Exception):
            raise answer
        return answer


class ObjectReaderTest(unittest.TestCase):
    """The scan server's object address over plain HTTP, with the store faked."""

    def setUp(self):
        self.store = FakeReader({
            'u_p/a.KX5': FakeResponse(200, b'<svg xmlns="x"></svg>'),
            'u_p/gone.KX5': FakeResponse(404, b'<Error><Code>NoSuchKey</Code></Error>'),
            'u_p/denied.KX5': FakeResponse(403, b'<Error><Code>AccessDenied</Code></Error>'),
            'u_p/down.KX5': ConnectionRefusedError(),
        })
        handler = type('Handler', (scanserver.ScanPageHandler,), {
            'prefix': '/scan/', 'root': tempfile.gettempdir(), 'store': self.store,
            'user_bucket': '7kx3-user', 'log_file': None})
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def tearDown(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def get(self, query):
        conn = http.client.HTTPConnection('127.0.0.1', self.httpd.server_address[1], timeout=10)
        conn.request('GET', '/scan/object?' + query)
        resp = conn.getresponse()
        body = resp.read()
        conn.close()
        return resp, body

    def test_answers(self):
        cases = [
            ('key=u_p%2Fa.KX5', 200, 'image/svg+xml', b'<svg xmlns="x"></svg>'),
            ('key=u_p%2Fgone.KX5', 404, 'text/plain; charset=utf-8',
             '클라우드에 파일이 없습니다: u_p/gone.KX5\n'.encode()),
            ('key=u_p%2Fdenied.KX5', 502, 'text/plain; charset=utf-8',
             '클라우드 저장소가 요청을 거절했습니다 (HTTP 403).\n'.encode()),
            ('key=u_p%2Fdown.KX5', 502, 'text/plain; charset=utf-8',
             '클라우드 저장소에 연결할 수 없습니다.\n'.encode()),
            ('key=..%2Fother%2Fa.KX5', 400, 'text/plain; charset=utf-8',
             (scanserver.MSG_BAD_KEY + '\n').encode()),
        ]
        for query, status, ctype, body in cases:
            with self.subTest(query):
                resp, got = self.get(query)
                self.assertEqual((resp.status, resp.getheader('Content-Type'), got),
                                 (status, ctype, body))
        # only good keys reach the store, and only the user bucket
        self.assertEqual({b for _, b, _ in self.store.asked}, {'7kx3-user'})
        self.assertNotIn('../other/a.KX5', [k for _, _, k in self.store.asked])

    def test_an_object_never_runs_as_a_page(self):
        resp, _ = self.get('key=u_p%2Fa.KX5')
        self.assertIn('sandbox', resp.getheader('Content-Security-Policy'))
        self.assertEqual(resp.getheader('X-Content-Type-Options'), 'nosniff')


class FakeStore(object):
    def __init__(self, head_status=None, put_status=200):
        self.objects = {}
        self.head_status = head_status
        self.put_status = put_status
        self.puts = []

    def head(self, bucket, key):
        if self.head_status is not None:
            return self.head_status
        return 200 if (bucket, key) in self.objects else 404

    def put(self, bucket, key, data, ctype):
        self.puts.append(key)
        if self.put_status == 200:
            self.objects[(bucket, key)] = data
        return self.put_status, b'<Error/>'


class SeedTest(unittest.TestCase):
    OBJECTS = [('u_p/a.KX5', b'A', 'image/svg+xml'), ('u_p/b.MMO', b'B', 'text/plain')]

    def test_stores_only_what_is_missing(self):
        store = FakeStore()
        store.objects[('7kx3-user', 'u_p/a.KX5')] = b'changed by a user'
        stored, kept = seed.seed(store, '7kx3-user', self.OBJECTS)
        self.assertEqual((stored, kept), (['u_p/b.MMO'], ['u_p/a.KX5']))
        self.assertEqual(store.objects[('7kx3-user', 'u_p/a.KX5')], b'changed by a user')
        self.assertEqual(store.puts, ['u_p/b.MMO'])

    def test_refusals_stop_the_seed(self):
        for name, store in (('head refused', FakeStore(head_status=403)),
                            ('put refused', FakeStore(put_status=500))):
            with self.subTest(name):
                with self.assertRaises(RuntimeError):
                    seed.seed(store, '7kx3-user', self.OBJECTS)
                self.assertLessEqual(len(store.puts), 1)


class DemoDataTest(unittest.TestCase):
    def test_accounts_and_kinds(self):
        objs = demodata.demo_objects()
        keys = [k for k, _, _ in objs]
        self.assertEqual(len(keys), len(set(keys)))
        self.assertEqual(objs, demodata.demo_objects(), 'the seed must be the same every time')
        demo = [k.split('/', 1)[1] for k in keys if k.startswith('demo_drawing7/')]
        for name in ('1층 평면도.KX5', 'site plan A.KX5', 'detail.kx5', '기호 표기.MMO'):
            self.assertIn(name, demo)
        self.assertGreaterEqual(sum(n.upper().endswith('.PDF') for n in demo), 2)
        paused = [k for k in keys if k.startswith('paused.user_1234/')]
        self.assertEqual(paused, ['paused.user_1234/old plan.KX5'])
        sizes = {len(d) for k, d, _ in objs if k.upper().endswith('.KX5')}
        self.assertGreater(max(sizes), 1000000, 'one drawing is a sizeable scan')
        for key, data, ctype in objs:
            with self.subTest(key):
                # what the scan server will say the object is
                served = scanserver.content_type(key, data[:scanserver.CHUNK])
                if key.upper().endswith('.KX5'):
                    self.assertIn(served, ('image/svg+xml', 'image/png'))
                    self.assertEqual(served, ctype)
                elif key.upper().endswith('.PDF'):
                    self.assertEqual(served, 'application/pdf')
                else:
                    data.decode('utf-8')

    @unittest.skipUnless(shutil.which('pdfinfo'), 'pdfinfo (poppler-utils) is missing')
    def test_pdf_files_are_readable(self):
        for key, data, _ in demodata.demo_objects():
            if not key.upper().endswith('.PDF'):
                continue
            with self.subTest(key), tempfile.NamedTemporaryFile(suffix='.pdf') as f:
                f.write(data)
                f.flush()
                out = subprocess.run(['pdfinfo', f.name], capture_output=True, text=True)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stderr, '', 'the reader found faults')
                pages = int(out.stdout.split('Pages:')[1].split()[0])
                self.assertTrue(1 <= pages <= 3)


if __name__ == '__main__':
    unittest.main()
