"""WSGI filter that gives plain S3 access keys the account:user form of the
local auth middleware.

The program signs with a fixed 20-character access key that has no colon,
while the auth middleware of the local store names its users "account:user".
This filter sits in front of the S3 layer and rewrites the access key in the
Authorization header of a Signature V4 request from KEY to ACCOUNT:KEY.
The access key is not part of the string to sign (only the credential scope
after it is), so the signature check itself is untouched: a wrong secret is
still refused with SignatureDoesNotMatch.

Pre-signed query strings are left alone: the query takes part in the
signature, so it cannot be rewritten.
"""

import re

_CREDENTIAL = re.compile(r'(Credential=)([^/,\s]+)(/)')


def map_authorization(value, account):
    """Returns the Authorization header with a colon-less access key
    prefixed by "account:"; any other header is returned unchanged."""
    if not value.startswith('AWS4-HMAC-SHA256 '):
        return value

    def repl(match):
        key = match.group(2)
        if ':' in key:
            return match.group(0)
        return match.group(1) + account + ':' + key + match.group(3)

    return _CREDENTIAL.sub(repl, value, count=1)


class KeyMap(object):
    def __init__(self, app, account):
        self.app = app
        self.account = account

    def __call__(self, env, start_response):
        auth = env.get('HTTP_AUTHORIZATION')
        if auth:
            env['HTTP_AUTHORIZATION'] = map_authorization(auth, self.account)
        return self.app(env, start_response)


def filter_factory(global_conf, **local_conf):
    account = local_conf.get('account', 'vx')

    def factory(app):
        return KeyMap(app, account)

    return factory
