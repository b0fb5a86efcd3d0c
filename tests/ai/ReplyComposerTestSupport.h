#pragma once

#include "ai/AIError.h"
#include "ai/AIResponse.h"
#include "ai/ReplyModeComposer.h"
#include "foundation/VirtualScheduler.h"

#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>

namespace penwick::test {

// A generator that records what it was asked and answers with `answer`, or throws `error`.
struct RecordingGenerator {
    struct Call {
        AIFeature feature;
        AIInputs inputs;
    };
    QList<Call> calls;
    QString answer = QStringLiteral("Thanks for writing.");
    std::exception_ptr error;

    ReplyModeComposer::Generator generator() {
        return [this](AIFeature feature, AIInputs inputs) -> Task<AIResponse> {
            calls.append({feature, inputs});
            if (error) {
                std::rethrow_exception(error);
            }
            AIResponse response;
            response.feature = feature;
            response.text = answer;
            co_return response;
        };
    }
    const AIInputs& lastInputs() const { return calls.last().inputs; }
};

inline ReplyCandidate candidate(const QString& body, std::optional<QByteArray> richBody = {},
                                std::optional<QString> sourceLanguage = {}) {
    ReplyCandidate c;
    c.stableId = QUuid::createUuid();
    c.title = QStringLiteral("Title of ") + body.left(8);
    c.body = body;
    c.richBody = std::move(richBody);
    c.sourceLanguage = std::move(sourceLanguage);
    return c;
}

} // namespace penwick::test
