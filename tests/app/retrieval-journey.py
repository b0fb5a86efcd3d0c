# The retrieval services in the real program, under Xvfb with a tone from PulseAudio's sine
# source as the microphone and a loopback AI backend (fake_ai_dictation.py):
#   dbus-run-session -- xvfb-run -a -s "+extension RECORD -screen 0 1280x800x24" \
#       python3 tests/app/retrieval-journey.py <worktree> <scratch-dir>
# Signs in, dictates with Caps Lock over a second X client in Reply mode (the log shows the
# retrieved templates and the compose step, the client reads the reply from CLIPBOARD), then
# selects a customer message there, opens the helper panel, runs Reply to This and copies the
# second of two drafts, which the client reads from CLIPBOARD. Screenshots in <scratch-dir>.
# The two click positions (the tool's button, the second copy button) are for the 1280x800
# screen as the panel lays out today; pass others as "x,y" arguments if it moves.
import subprocess, time, os, sys, json
WT, W = sys.argv[1], sys.argv[2]
TOOL = sys.argv[3] if len(sys.argv) > 3 else '450,456'
COPY = sys.argv[4] if len(sys.argv) > 4 else '898,566'
PORT = '18731'
env = dict(os.environ, XDG_CONFIG_HOME=W+'/config', XDG_DATA_HOME=W+'/data', XDG_RUNTIME_DIR=W+'/rt',
           HOME=W+'/home', PENWICK_AI_BACKEND='chat_completions',
           PENWICK_AI_BASE_URL='http://127.0.0.1:'+PORT+'/v1', PENWICK_AI_MODEL='fake-model',
           PENWICK_AI_ACCEPTS_AUDIO='1',
           PULSE_SERVER='unix:'+W+'/rt/pulse/native')
subprocess.run(f'rm -rf {W}/config {W}/data {W}/rt {W}/fake.log; mkdir -p {W}/rt/pulse {W}/home {W}/config/Penwick; chmod 700 {W}/rt', shell=True)
prefs = {'capsLockDictationEnabled': {'bool': True}, 'dictationActivationKey': {'string': 'capsLock'},
         'transcriptionPanelMode': {'string': 'reply'}, 'ai_consent_accepted_v1': {'bool': True},
         'draftReplyLanguageMode': {'string': 'customerPlusSecond'}, 'draftReplySecondLanguageCode': {'string': 'es'}}
json.dump({'values': prefs}, open(W+'/config/Penwick/preferences.json', 'w'))
pa = subprocess.Popen(['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
                       '--disable-shm', '-L', 'module-native-protocol-unix socket='+W+'/rt/pulse/native auth-anonymous=1',
                       '-L', 'module-sine-source source_name=tone frequency=300 rate=48000',
                       '-L', 'module-null-sink sink_name=quiet'], env=env,
                      stdout=open(W+'/pulse.log', 'w'), stderr=subprocess.STDOUT)
time.sleep(2)
subprocess.run(['pactl', 'set-default-source', 'tone'], env=env)
fake = subprocess.Popen([sys.executable, WT+'/tests/app/fake_ai_dictation.py', PORT, W+'/fake.log'])
def xd(*a): subprocess.run(['xdotool', *a])
def shot(n): subprocess.run(['import', '-window', 'root', f'{W}/{n}.png'])
pw = subprocess.Popen([WT+'/build/release/src/app/penwick'], env=env, stdout=open(W+'/penwick.log', 'w'), stderr=subprocess.STDOUT)
time.sleep(4); shot('0_signin')
xd('mousemove', '560', '444', 'click', '1'); time.sleep(2)
xd('type', '--delay', '20', 'ann@example.com'); xd('key', 'Return'); time.sleep(5); shot('1_library')
helper = subprocess.Popen([WT+'/build/release/tests/support/penwick_text_field_helper'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
wid = helper.stdout.readline().split()[1]
time.sleep(1)
xd('windowfocus', '--sync', wid); time.sleep(1)
xd('key', 'Caps_Lock'); time.sleep(4); shot('2_recording')
xd('key', 'Caps_Lock'); time.sleep(8); shot('3_after')
helper.stdin.write('clipboard\n'); helper.stdin.flush()
print('CLIPBOARD after dictation:', helper.stdout.readline().strip())
# Reply to This in the helper panel over a selected customer message.
msg = 'Thanks for your patience and understanding - is this resolved for me now?'
helper.stdin.write('set '+msg+'\n'); helper.stdin.flush(); helper.stdout.readline()
helper.stdin.write('select 0 %d\n' % len(msg)); helper.stdin.flush(); helper.stdout.readline()
xd('windowfocus', '--sync', wid); time.sleep(0.5)
xd('key', 'alt+space'); time.sleep(2); shot('4_panel')
x, y = TOOL.split(',')
xd('mousemove', x, y, 'click', '1'); time.sleep(3); shot('5_drafts')
x, y = COPY.split(',')
xd('mousemove', x, y, 'click', '1'); time.sleep(0.2); shot('6_copied'); time.sleep(1.5); shot('7_closed')
helper.stdin.write('clipboard\n'); helper.stdin.flush()
print('CLIPBOARD after Reply to This:', helper.stdout.readline().strip())
helper.kill(); pw.terminate(); pw.wait(); fake.kill(); pa.terminate()
for line in open(W+'/penwick.log'):
    if any(k in line for k in ('Reply Mode', 'Retrieved candidates', 'Composing reply', 'Embedding',
                               'Reply to This', 'DraftReply', 'Drafted reply')):
        print(line.rstrip()[:200])
