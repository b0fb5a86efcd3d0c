#include "helper/FixGrammarState.h"

namespace penwick {

FixGrammarState::FixGrammarState(QObject* parent) : QObject(parent) {}

FixGrammarState::~FixGrammarState() = default;

} // namespace penwick
