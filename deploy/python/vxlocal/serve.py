"""Runs one server of the local store in the foreground.

Usage: python3 -m vxlocal.serve CONF_FILE SERVER_NAME PID_FILE

The pid file is written once the process has its final pid, so the control
script can stop exactly the processes it started.
"""

import os
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    conf, name, pid_file = sys.argv[1:4]
    try:
        os.setsid()
    except OSError:
        pass
    tmp = pid_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write('%d\n' % os.getpid())
    os.rename(tmp, pid_file)

    # The store reads swift.conf from /etc/swift unless told otherwise; the
    # local cloud keeps its own beside the server configurations.
    from swift.common import utils
    utils.set_swift_dir(os.path.dirname(os.path.abspath(conf)))
    from swift.common import constraints, storage_policy
    constraints.reload_constraints()
    storage_policy.reload_storage_policies()

    from swift.common.wsgi import run_wsgi
    sys.exit(run_wsgi(conf, name))


if __name__ == '__main__':
    main()
