#pragma once

#include "foundation/Error.h"

#include <QString>

namespace penwick {

// A translation direction between two language ids ("en", "es-ES", "pt-BR"). Engines translate
// by the base language and use the region, when they can, to pick a variant.
struct LanguagePair {
    QString source;
    QString target;

    friend bool operator==(const LanguagePair&, const LanguagePair&) = default;
};

// Whether the device can translate a pair: its data is installed, could be installed from a
// package, or is not offered at all.
enum class PairStatus { installed, supported, unsupported };
QString pairStatusName(PairStatus status);

// The first non-empty part of a language id split at "-" ("pt-BR" gives "pt"); the id itself when
// it has none.
QString baseLanguage(const QString& languageId);

class TranslationEngineError : public Error {
public:
    enum Code {
        // The pair's data is not installed; `packageName` says what to install.
        notInstalled = 1,
        // No data for the pair exists for this device.
        unsupported,
        // The engine did not answer within its time limit; it was stopped.
        timedOut,
        // The engine could not be started or stopped answering.
        failed,
    };
    TranslationEngineError(Code code, QString message, QString packageName = {});

    const QString& packageName() const { return m_packageName; }

private:
    QString m_packageName;
};

// On-device machine translation, the seam in front of the translation engine of the platform.
//
// The text to translate may carry the angle-bracket run markers ("<pw1>" … "</pw1>") and self-
// closing tokens ("<m1/>", "<e1/>", "<img1/>", "<pwc1/>", "<lit1/>") of marker-annotated text; an
// engine returns them in its answer, moved with the words they enclose where it can. Lines are
// translated apart and come back as many as went in.
//
// status() and packageName() answer from what was found at start and may be called from any
// thread. translate() blocks its caller until the answer arrives or its time limit passes; it is
// called from one thread at a time (the translation service's worker) and throws
// TranslationEngineError.
class TranslationEngine {
public:
    virtual ~TranslationEngine() = default;

    virtual PairStatus status(const LanguagePair& pair) const = 0;
    // The package that provides the pair's data, empty when none is known.
    virtual QString packageName(const LanguagePair& pair) const = 0;
    virtual QString translate(const QString& text, const LanguagePair& pair) = 0;
};

} // namespace penwick
