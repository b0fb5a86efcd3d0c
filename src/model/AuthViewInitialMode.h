#pragma once

namespace penwick {

// The mode the sign-in screen starts in; the screen hands it to its form model when shown.
enum class AuthViewInitialMode { signIn, signUp, forgotPassword };

} // namespace penwick
