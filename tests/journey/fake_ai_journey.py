#!/usr/bin/env python3
# A loopback stand-in for an OpenAI-compatible chat endpoint, for the dictation and styles
# journeys. Usage: fake_ai_journey.py <port> <log file>
# A request carrying audio is a transcription and gets a fixed transcript; a request holding
# numbered writing examples asks for a style's name and gets one; a styled rewrite of a transcript
# answers in the voice of whichever journey sample it was given; any other gets a short draft.
# Every request is logged with its kind and the start of its text.
import json, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = open(sys.argv[2], 'a')
TRANSCRIPT = 'Thanks for waiting, your parcel left our warehouse this morning.'
# A style's name follows what its samples say, so two channels' styles are told apart.
STYLE_NAMES = [('parcel', 'Warm Support Replies'), ('release', 'Crisp Team Updates')]
DRAFT = 'Thank you for your message.'
# The styled rewrite's samples follow this heading; the answer tells which sample came with it.
SAMPLES_HEADING = 'Writing samples (empty when none):'
STYLED = [('Your parcel is on its way', 'Hi there, thanks for waiting! Your parcel left our '
           'warehouse this morning. Warm wishes, Ann'),
          ('the release ships Friday', 'Quick update: the parcel left the warehouse this morning.')]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get('Content-Length', 0))) or b'{}')
        audio, texts = False, []
        for message in body.get('messages', []):
            content = message.get('content')
            if isinstance(content, list):
                for part in content:
                    if part.get('type') in ('input_audio', 'audio'):
                        audio = True
                    elif 'text' in part:
                        texts.append(part['text'])
            elif isinstance(content, str):
                texts.append(content)
        joined = '\n'.join(texts)
        if audio:
            kind, answer = 'transcription', TRANSCRIPT
        elif SAMPLES_HEADING in joined:
            samples = joined.split(SAMPLES_HEADING, 1)[1]
            kind = 'styled'
            answer = next((a for sample, a in STYLED if sample in samples), TRANSCRIPT)
        elif 'EXAMPLE 1:' in joined:
            name = next((n for word, n in STYLE_NAMES if word in joined), 'Plain Notes')
            kind, answer = 'style-name', json.dumps({'name': name})
        else:
            kind, answer = 'text', DRAFT
        print('REQUEST', kind, json.dumps(joined)[:2000], file=LOG, flush=True)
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
