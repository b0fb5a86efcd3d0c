#pragma once

class QObject;

namespace penwick {

class AppServices;
class AuthGate;
class PenwickApp;
class Scheduler;

// The main window's root: the account screens until the user is signed in, then the signed-in
// content (ContentWiring). Over the account, the workspaces, the organizations and their
// invitations and key recovery, with the screens reported to analytics; their card's shadow is
// kept in the user's cache. Owned by whoever takes it as its widget.
AuthGate* makeAuthGate(AppServices& services);

// An invitation link the desktop opened goes to the gate, which shows it once signed in; of
// many opened in one turn, the last. Connected for as long as `context` lives.
void forwardInvitations(PenwickApp& app, AuthGate& gate, Scheduler& mainThread, QObject* context);

// The gate's loading page is as empty as a window shown ahead: kept off the screen until it has
// something to show, the window's next drawing is that of the screen the start settles on (or
// the loading face, if the wait lasts), not an empty page first.
void showGateWhenItShowsSomething(AuthGate& gate);

} // namespace penwick
