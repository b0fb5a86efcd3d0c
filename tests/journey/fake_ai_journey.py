#!/usr/bin/env python3
# A loopback stand-in for an OpenAI-compatible chat endpoint and speech-to-text endpoint, for the
# dictation and styles journeys. Usage: fake_ai_journey.py <port> <log file>
# POST /v1/audio/transcriptions (a multipart form with the recording as "file", as whisper.cpp's
# server and LocalAI take it) gets a fixed transcript; so does a chat request carrying audio. A
# chat request holding numbered writing examples asks for a style's name and gets one; a styled
# rewrite of a transcript answers in the voice of whichever journey sample it was given; any other
# gets a short draft. Every request is logged with its kind and the start of its text.
# While the file "<log file>.fail" holds a number above zero, each transcription is answered with
# HTTP 500 and the number counts down.
import json, os, sys
from email.parser import BytesParser
from email.policy import default as email_policy
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = open(sys.argv[2], 'a')
FAILURES = sys.argv[2] + '.fail'


def take_failure():
    try:
        with open(FAILURES) as f:
            left = int(f.read().strip() or 0)
    except (OSError, ValueError):
        return False
    if left <= 0:
        return False
    with open(FAILURES, 'w') as f:
        f.write(str(left - 1))
    return True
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

    def answer(self, status, reply):
        data = json.dumps(reply).encode()
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def transcription(self, raw):
        form = BytesParser(policy=email_policy).parsebytes(
            b'Content-Type: ' + self.headers.get('Content-Type', '').encode() + b'\r\n\r\n' + raw)
        parts = {p.get_param('name', header='content-disposition'): p for p in form.iter_parts()}
        audio = parts['file'].get_payload(decode=True) if 'file' in parts else b''
        if not audio:
            return self.answer(400, {'error': {'message': "no 'file' field in the request"}})
        kind = parts['file'].get_content_type()
        if take_failure():
            print('REQUEST transcription failed', len(audio), kind, file=LOG, flush=True)
            return self.answer(500, {'error': {'message': 'the model crashed'}})
        print('REQUEST transcription', len(audio), kind, file=LOG, flush=True)
        self.answer(200, {'text': TRANSCRIPT})

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        if self.path.endswith('/audio/transcriptions'):
            return self.transcription(raw)
        body = json.loads(raw or b'{}')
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
        self.answer(200, {'id': 'chatcmpl-1', 'object': 'chat.completion',
                          'model': body.get('model', 'x'),
                          'choices': [{'index': 0, 'finish_reason': 'stop',
                                       'message': {'role': 'assistant', 'content': answer}}],
                          'usage': {'prompt_tokens': 7, 'completion_tokens': 2,
                                    'total_tokens': 9}})


ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
