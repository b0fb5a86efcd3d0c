#pragma once

#include "foundation/Task.h"

#include <QString>

namespace penwick {

// The language model behind the editor's inline writing aids. Every operation either returns
// the text or throws; the editor keeps the text unchanged as a suggestion.
class AIProvider {
public:
    virtual ~AIProvider() = default;
    virtual Task<QString> continueWriting(QString instruction, QString contextText) = 0;
    virtual Task<QString> improve(QString text, QString instruction) = 0;
    virtual Task<QString> summarize(QString prompt) = 0;
    // A free-form completion the editor itself never asks for.
    virtual Task<QString> complete(QString prompt) = 0;
};

} // namespace penwick
