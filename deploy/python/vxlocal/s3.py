"""A small S3 client for the local cloud's own tools: Signature V4 with the
program's key pair, virtual-hosted buckets, plain HTTP on loopback.

The signer is written as the usual small steps (canonical request, string to
sign, signing key, signature) with the time passed in, so it can be checked
against published reference values.
"""

import datetime
import hashlib
import hmac
import http.client
import os
import sys
import urllib.parse

EMPTY_SHA256 = hashlib.sha256(b'').hexdigest()

# The program's fixed key pair and region; the environment may name others.
ACCESS_KEY = os.environ.get('VX_ACCESS_KEY', 'QF3NZ8RWT2XKM5DLYP7C')
SECRET_KEY = os.environ.get('VX_SECRET_KEY', 'Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C')
REGION = os.environ.get('VX_REGION', 'ap-northeast-2')


def uri_encode(text, keep_slash):
    """Percent-encodes every byte of the UTF-8 text except the unreserved
    characters (and "/" when keep_slash), upper-case hex, as S3 expects."""
    return urllib.parse.quote(text, safe='/~' if keep_slash else '~')


def canonical_query(pairs):
    encoded = sorted((uri_encode(k, False), uri_encode(v, False)) for k, v in pairs)
    return '&'.join('%s=%s' % kv for kv in encoded)


def canonical_request(method, path, query_pairs, headers, payload_hash):
    """headers: dict of lower-case name -> value (all of them are signed)."""
    names = sorted(headers)
    lines = [method, path, canonical_query(query_pairs)]
    lines += ['%s:%s' % (n, ' '.join(str(headers[n]).split())) for n in names]
    lines += ['', ';'.join(names), payload_hash]
    return '\n'.join(lines)


def string_to_sign(amz_date, scope, creq):
    return '\n'.join(['AWS4-HMAC-SHA256', amz_date, scope,
                      hashlib.sha256(creq.encode('utf-8')).hexdigest()])


def signing_key(secret, date, region, service):
    key = ('AWS4' + secret).encode('utf-8')
    for part in (date, region, service, 'aws4_request'):
        key = hmac.new(key, part.encode('utf-8'), hashlib.sha256).digest()
    return key


def authorization(method, path, query_pairs, headers, payload_hash, access_key, secret,
                  region, service, amz_date):
    """The Authorization header for a request whose headers (lower-case
    names, x-amz-date included) are all signed."""
    date = amz_date[:8]
    scope = '%s/%s/%s/aws4_request' % (date, region, service)
    creq = canonical_request(method, path, query_pairs, headers, payload_hash)
    sts = string_to_sign(amz_date, scope, creq)
    sig = hmac.new(signing_key(secret, date, region, service), sts.encode('utf-8'),
                   hashlib.sha256).hexdigest()
    return 'AWS4-HMAC-SHA256 Credential=%s/%s, SignedHeaders=%s, Signature=%s' % (
        access_key, scope, ';'.join(sorted(headers)), sig)


class Client(object):
    """Talks to the store at 127.0.0.1:port; buckets are reached as the
    virtual host BUCKET.localhost:port, as the program does."""

    def __init__(self, port, access_key=ACCESS_KEY, secret=SECRET_KEY, region=REGION,
                 timeout=30):
        self.port = int(port)
        self.access_key = access_key
        self.secret = secret
        self.region = region
        self.timeout = timeout

    def request(self, method, bucket, key, body=b'', headers=None, now=None):
        """Sends a signed request and returns the open response (read it,
        then close it). Raises OSError when the store cannot be reached."""
        now = now or datetime.datetime.now(datetime.timezone.utc)
        amz_date = now.strftime('%Y%m%dT%H%M%SZ')
        host = '%s.localhost:%d' % (bucket, self.port)
        path = '/' + uri_encode(key, True)
        payload_hash = hashlib.sha256(body).hexdigest() if body else EMPTY_SHA256
        signed = {'host': host, 'x-amz-date': amz_date, 'x-amz-content-sha256': payload_hash}
        for name, value in (headers or {}).items():
            signed[name.lower()] = value
        auth = authorization(method, path, [], signed, payload_hash, self.access_key,
                             self.secret, self.region, 's3', amz_date)
        conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=self.timeout)
        send = dict(signed)
        send['authorization'] = auth
        if body or method in ('PUT', 'POST'):
            send['content-length'] = str(len(body))
        conn.request(method, path, body=body or None, headers=send)
        return conn.getresponse()

    def head(self, bucket, key):
        """The status of a HEAD request on the object."""
        resp = self.request('HEAD', bucket, key)
        resp.read()
        resp.close()
        return resp.status

    def put(self, bucket, key, data, content_type):
        """Stores the object; returns the status and the response body."""
        resp = self.request('PUT', bucket, key, data, {'content-type': content_type})
        body = resp.read()
        resp.close()
        return resp.status, body

    def delete(self, bucket, key):
        """Deletes the object; returns the status."""
        resp = self.request('DELETE', bucket, key)
        resp.read()
        resp.close()
        return resp.status


USAGE = """Usage: python3 -m vxlocal.s3 PORT put BUCKET KEY FILE [CONTENT_TYPE]
       python3 -m vxlocal.s3 PORT delete BUCKET KEY
Stores or deletes one object of the local store; exit status 0 when it did."""


def main(argv):
    if len(argv) < 5 or argv[2] not in ('put', 'delete'):
        sys.exit(USAGE)
    client = Client(argv[1])
    if argv[2] == 'put' and len(argv) in (6, 7):
        with open(argv[5], 'rb') as f:
            data = f.read()
        status, body = client.put(argv[3], argv[4], data,
                                  argv[6] if len(argv) == 7 else 'application/octet-stream')
    elif argv[2] == 'delete' and len(argv) == 5:
        status, body = client.delete(argv[3], argv[4]), b''
    else:
        sys.exit(USAGE)
    if status // 100 != 2:
        sys.stderr.write('HTTP %d %s\n' % (status, body[:300].decode('utf-8', 'replace')))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
