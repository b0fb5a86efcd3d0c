#!/usr/bin/env python3
# Loopback OpenAI-compatible chat endpoint for the dictation Reply-mode walk: a request carrying
# audio is a transcription and gets a fixed transcript; any other is the reply compose and gets a
# fixed draft. Every request is logged (its text parts, cut short).
import json, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
LOG = open(sys.argv[2], 'a')
TRANSCRIPT = 'Thank you for your patience, we appreciate your understanding and are glad we could resolve this'
DRAFT = 'Thanks so much for your patience. We are glad this is resolved. Have a wonderful day!'

class H(BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get('Content-Length', 0))) or b'{}')
        audio, texts = False, []
        for m in body.get('messages', []):
            c = m.get('content')
            if isinstance(c, list):
                for part in c:
                    if part.get('type') in ('input_audio', 'audio'):
                        audio = True
                    elif 'text' in part:
                        texts.append(part['text'])
            elif isinstance(c, str):
                texts.append(c)
        joined = '\n'.join(texts)
        answer = TRANSCRIPT if audio else DRAFT
        if not audio and 'SPANISH' in joined.upper():
            answer = ('Hi [[Name]], we are sorry your order arrived damaged; the refund is on its way.'
                      '\n===REPLY-2===\nHola [[Name]], sentimos que su pedido llegara dañado; el reembolso está en camino.')
        print('REQUEST', 'audio' if audio else 'text', json.dumps('\n'.join(texts))[:1500], file=LOG, flush=True)
        reply = {'id': 'x', 'object': 'chat.completion', 'model': body.get('model', 'x'),
                 'choices': [{'index': 0, 'finish_reason': 'stop', 'message': {'role': 'assistant', 'content': answer}}],
                 'usage': {'prompt_tokens': 7, 'completion_tokens': 2, 'total_tokens': 9}}
        data = json.dumps(reply).encode()
        self.send_response(200); self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data))); self.end_headers(); self.wfile.write(data)

ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()
