"""Seeds the demo accounts into the user bucket, once per cloud folder.

Usage: python3 -m vxlocal.seed S3_PORT BUCKET MARKER_FILE

When MARKER_FILE exists the store has been seeded before and nothing is
done: whatever users deleted or replaced since stays as they left it. Else
every demo object that the bucket does not hold yet is stored (an object
that is already there is never replaced), and the marker is written.
Exit status 0 when the seed is in place, 1 when the store refused.
"""

import datetime
import os
import sys

from vxlocal import demodata
from vxlocal import s3


def log(text):
    sys.stderr.write('localcloud: %s\n' % text)


def seed(client, bucket, objects):
    """Stores the objects the bucket lacks. Returns (stored, kept) key lists;
    raises RuntimeError naming the first object the store refused."""
    stored, kept = [], []
    for key, data, ctype in objects:
        status = client.head(bucket, key)
        if status == 200:
            kept.append(key)
            continue
        if status != 404:
            raise RuntimeError('HEAD %s: HTTP %d' % (key, status))
        status, body = client.put(bucket, key, data, ctype)
        if status != 200:
            raise RuntimeError('PUT %s: HTTP %d %s' % (key, status,
                                                     body[:300].decode('utf-8', 'replace')))
        stored.append(key)
    return stored, kept


def write_marker(path, stored, kept):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('# Demo accounts seeded; delete this file to restore missing demo objects\n')
        f.write('# at the next start (objects that exist are never replaced).\n')
        f.write('seeded %s\n' % datetime.datetime.now(datetime.timezone.utc).isoformat())
        for key in stored:
            f.write('stored %s\n' % key)
        for key in kept:
            f.write('kept %s\n' % key)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    port, bucket, marker = sys.argv[1:4]
    if os.path.exists(marker):
        return 0
    try:
        stored, kept = seed(s3.Client(port), bucket, demodata.demo_objects())
    except (OSError, RuntimeError) as e:
        log('could not seed the demo accounts: %s' % e)
        return 1
    write_marker(marker, stored, kept)
    log('seeded the demo accounts (%d objects stored, %d already there)' %
        (len(stored), len(kept)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
