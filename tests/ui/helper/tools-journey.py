# The helper panel's tools in the real program under Xvfb with openbox, against the loopback
# OpenAI-compatible fake. Usage (from the worktree):
#   dbus-run-session -- xvfb-run -a -s "+extension RECORD -screen 0 1280x800x24" \
#       python3 tests/ui/helper/tools-journey.py <worktree> <scratch-dir>
# Signs in, selects text in another X client, opens the panel with Alt+Space, runs Fix Grammar
# (accepting the consent card), then Translate ("spa" + Return), then Save as Template with a
# keyword and types the keyword into the client. Prints what the client holds after each step;
# screenshots land in <scratch-dir>/*.png.
import os, subprocess, sys, time
WT, W = sys.argv[1], sys.argv[2]
PORT = '18436'
env = dict(os.environ, XDG_CONFIG_HOME=W+'/config', XDG_DATA_HOME=W+'/data', XDG_RUNTIME_DIR=W+'/rt',
           HOME=W+'/home', PENWICK_AI_BACKEND='chat_completions',
           PENWICK_AI_BASE_URL='http://127.0.0.1:'+PORT+'/v1', PENWICK_AI_MODEL='fake-model')
subprocess.run(f'rm -rf {W}/config {W}/data; mkdir -p {W}/rt {W}/home; chmod 700 {W}/rt', shell=True)
def xd(*a): subprocess.run(['xdotool', *map(str, a)])
def shot(n): subprocess.run(['import', '-window', 'root', f'{W}/{n}.png'])
def click(x, y, wait=0.8): xd('mousemove', x, y, 'click', 1); time.sleep(wait)
# openbox without key bindings, so Alt+Space reaches the program's hotkey.
open(W+'/rc.xml', 'w').write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                             '<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>'
                             '<keyboard></keyboard></openbox_config>')
wm = subprocess.Popen(['openbox', '--config-file', W+'/rc.xml'], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
time.sleep(1)
fake = subprocess.Popen([sys.executable, WT+'/tests/ui/tools/fake_openai.py', PORT, W+'/fake.log'])
pw = subprocess.Popen([WT+'/build/release/src/app/penwick'], env=env,
                      stdout=open(W+'/penwick.log', 'w'), stderr=subprocess.STDOUT)
field = None
def ask(line):
    field.stdin.write(line+'\n'); field.stdin.flush(); return field.stdout.readline().strip()
def select_all_in_field(text):
    xd('windowactivate', '--sync', wid); time.sleep(0.5)
    ask('set ' + text); ask('select 0 %d' % len(text)); time.sleep(0.3)
try:
    time.sleep(4); shot('j0_signin')
    click(640, 490, 2)
    xd('type', '--delay', '20', 'ann@example.com'); xd('key', 'Return'); time.sleep(4)
    shot('j1_library')
    field = subprocess.Popen([WT+'/build/release/tests/support/penwick_text_field_helper', '--line'],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    wid = field.stdout.readline().split()[1]
    exec(open(WT+'/tests/ui/helper/tools-journey-steps.py').read())
finally:
    if field:
        field.stdin.write('quit\n'); field.stdin.flush()
    pw.terminate(); pw.wait(); fake.terminate(); fake.wait(); wm.terminate(); wm.wait()
