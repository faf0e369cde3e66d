"""Builds the three one-device rings of the local store.

Usage: python3 -m vxlocal.rings SWIFT_DIR DEVICE ACCOUNT_PORT CONTAINER_PORT OBJECT_PORT
"""

import os
import sys

from swift.common.ring import RingBuilder


def build(swift_dir, device, ports):
    for kind, port in zip(('account', 'container', 'object'), ports):
        builder = RingBuilder(6, 1, 1)
        builder.add_dev({'id': 0, 'region': 1, 'zone': 1, 'ip': '127.0.0.1',
                         'port': int(port), 'device': device, 'weight': 100,
                         'meta': ''})
        builder.rebalance()
        target = os.path.join(swift_dir, kind + '.ring.gz')
        builder.get_ring().save(target)


if __name__ == '__main__':
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    build(sys.argv[1], sys.argv[2], sys.argv[3:6])
