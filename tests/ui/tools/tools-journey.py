# The AI tools in the real program under Xvfb, against a loopback OpenAI-compatible fake.
# Usage (from the worktree):
#   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
#       python3 tests/ui/tools/tools-journey.py <worktree> <scratch-dir>
# Signs in with a local identity, opens Tools > Translate..., pastes a paragraph with bold and a
# link from another X client, translates (accepting the consent card), copies, and prints what the
# other client reads; then Tools > Reply with AI...: generate, copy, and Clear during a slow
# answer. Screenshots land in <scratch-dir>/*.png.
import os, subprocess, sys, time
WT, W = sys.argv[1], sys.argv[2]
PORT = '18431'
env = dict(os.environ, XDG_CONFIG_HOME=W+'/config', XDG_DATA_HOME=W+'/data', XDG_RUNTIME_DIR=W+'/rt',
           HOME=W+'/home', PENWICK_AI_BACKEND='chat_completions',
           PENWICK_AI_BASE_URL='http://127.0.0.1:'+PORT+'/v1', PENWICK_AI_MODEL='fake-model')
subprocess.run(f'rm -rf {W}/config {W}/data; mkdir -p {W}/rt {W}/home; chmod 700 {W}/rt', shell=True)
def xd(*a): subprocess.run(['xdotool', *map(str, a)])
def shot(n): subprocess.run(['import', '-window', 'root', f'{W}/{n}.png'])
fake = subprocess.Popen([sys.executable, WT+'/tests/ui/tools/fake_openai.py', PORT, W+'/fake.log'])
pw = subprocess.Popen([WT+'/build/release/src/app/penwick'], env=env,
                      stdout=open(W+'/penwick.log', 'w'), stderr=subprocess.STDOUT)
clip = subprocess.Popen([WT+'/build/release/tests/ui/tools/penwick_clipboard_helper'],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
clip.stdout.readline()
def ask(line):
    clip.stdin.write(line+'\n'); clip.stdin.flush(); return clip.stdout.readline().strip()
time.sleep(4); shot('t0_signin')
xd('mousemove', 560, 444, 'click', 1); time.sleep(2)
xd('type', '--delay', '20', 'ann@example.com'); xd('key', 'Return'); time.sleep(3)
win = subprocess.run(['xdotool', 'search', '--name', '^Penwick$'], capture_output=True, text=True).stdout.split()
if win: xd('windowactivate', '--sync', win[0]); time.sleep(0.5)
shot('t1_library')
# Tools > Translate...
xd('mousemove', 87, 8, 'click', 1); time.sleep(0.8); shot('t2_menu')
xd('mousemove', 120, 32, 'click', 1); time.sleep(1.5)
shot('t3_translate_open')
print(ask('sethtml <p>Hello <b>world</b>. Read the <a href="https://example.com/guide">guide</a> today.</p>'))
def click(x, y, wait=0.8): xd('mousemove', x, y, 'click', 1); time.sleep(wait)
try:
    exec(open(WT+'/tests/ui/tools/journey-steps.py').read())
finally:
    clip.stdin.write('quit\n'); clip.stdin.flush()
    pw.terminate(); pw.wait(); fake.terminate(); fake.wait()
