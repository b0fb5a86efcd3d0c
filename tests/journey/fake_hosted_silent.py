#!/usr/bin/env python3
# A loopback stand-in for the hosted sign-in service that takes every request and keeps it
# waiting, as a service that has stopped answering does, until the file <log file>.answer
# appears; then it answers each waiting and later request as the service answers a session it
# has revoked. Usage: fake_hosted_silent.py <port> <log file>
# Every request is logged with its method and path as it arrives.
import json, os, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = open(sys.argv[2], 'a')
RELEASE = sys.argv[2] + '.answer'
REVOKED = json.dumps({'error': {'code': 400, 'message': 'INVALID_REFRESH_TOKEN'}}).encode()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        LOG.write('%s %s\n' % (self.command, self.path.split('?')[0]))
        LOG.flush()
        while not os.path.exists(RELEASE):
            time.sleep(0.05)
        self.send_response(400)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(REVOKED)))
        self.end_headers()
        self.wfile.write(REVOKED)

    do_GET = do_POST = do_PATCH = do_DELETE = answer


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
