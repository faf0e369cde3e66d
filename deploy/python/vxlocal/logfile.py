"""Logger hook that copies a server's log lines into a plain file.

Named in a server configuration as
    log_custom_handlers = vxlocal.logfile.add_file_handler
    vx_log_file = /path/to/server.log
so the local cloud keeps readable logs without a syslog daemon.
"""

import logging


def add_file_handler(conf, name, log_to_console, log_route, fmt, logger,
                     adapted_logger):
    path = conf.get('vx_log_file')
    if not path:
        return
    for handler in logger.handlers:
        if getattr(handler, 'vx_log_file', None) == path:
            return
    handler = logging.FileHandler(path)
    handler.vx_log_file = path
    handler.setFormatter(logging.Formatter(
        '%(asctime)s %(name)s %(levelname)s %(message)s'))
    logger.addHandler(handler)
