#!/usr/bin/env python3
# A loopback stand-in for an OpenAI-compatible chat endpoint, for the helper panel journey.
# Usage: fake_ai_helper_panel.py <port> <log file>
# A translation puts a few English words into Spanish and keeps every marker (so bold stays
# bold); a text holding "i has a apple" is fixed; any other request gets a short draft.
import json, re, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = open(sys.argv[2], 'a')
WORDS = {'Hello': 'Hola', 'world': 'mundo', 'good': 'buenos', 'morning': 'días'}
DRAFT = 'Thanks for asking, your parcel ships today.'


def strip_fence(text):
    m = re.search(r'```[a-z]*\n(.*?)\n```', text, re.S)
    return m.group(1) if m else text


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get('Content-Length', 0))) or b'{}')
        user = [m['content'] for m in body.get('messages', []) if m.get('role') == 'user'
                and isinstance(m.get('content'), str)]
        text = user[-1] if user else ''
        if text.startswith('Translate this text'):
            source = strip_fence(text.split('\n', 1)[1] if '\n' in text else '')
            kind = 'translate'
            answer = re.sub(r'[A-Za-z]+', lambda w: WORDS.get(w.group(0), w.group(0)), source)
        elif 'i has a apple' in text:
            kind, answer = 'grammar', 'I have an apple.'
        else:
            kind, answer = 'text', DRAFT
        print('REQUEST', kind, json.dumps(text)[:4000], file=LOG, flush=True)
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
