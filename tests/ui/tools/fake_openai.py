#!/usr/bin/env python3
# A loopback stand-in for an OpenAI-compatible chat endpoint, for walking the real program's AI
# tools under Xvfb. Usage: fake_openai.py <port> [<log file>]
# A translation answers with the text it was given, a few English words put into Spanish and every
# marker kept; a reply answers with a fixed draft; a message holding "slow" is answered after 6 s.
import json, re, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

WORDS = {'Hello': 'Hola', 'world': 'mundo', 'Read': 'Lea', 'the': 'la', 'guide': 'guía',
         'today': 'hoy', 'and': 'y'}
LOG = open(sys.argv[2], 'a') if len(sys.argv) > 2 else sys.stderr


def strip_fence(text):
    m = re.search(r'```[a-z]*\n(.*?)\n```', text, re.S)
    return m.group(1) if m else text


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get('Content-Length', 0))) or b'{}')
        user = [m['content'] for m in body.get('messages', []) if m.get('role') == 'user']
        text = user[-1] if user else ''
        print('REQUEST', json.dumps(text)[:400], file=LOG, flush=True)
        if 'slow' in text:
            time.sleep(6)
        if text.startswith('Translate this text'):
            source = strip_fence(text.split('\n', 1)[1] if '\n' in text else '')
            answer = re.sub(r'[A-Za-z]+', lambda w: WORDS.get(w.group(0), w.group(0)), source)
        else:
            answer = ('Thank you for your patience, and I am sorry for the trouble. '
                      'I have refunded the order and will follow up today.')
        reply = {'id': 'chatcmpl-1', 'object': 'chat.completion', 'model': body.get('model', 'x'),
                 'choices': [{'index': 0, 'finish_reason': 'stop',
                              'message': {'role': 'assistant', 'content': answer}}],
                 'usage': {'prompt_tokens': 7, 'completion_tokens': 2, 'total_tokens': 9}}
        data = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)


ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
