#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace penwick {

class Keychain;
class Scheduler;
class UserDefaults;

// The "Speech-to-text" part of the AI provider settings: the OpenAI-compatible transcription
// endpoint dictation sends its recordings to (whisper.cpp's server, LocalAI, a hosted service),
// the model it runs and its API key. Chat models mostly take no audio, so dictation needs this
// one set. The address and model are preferences; the key goes to the keyring only and is never
// logged, shown or kept here once saved. "Test connection" sends a short silent recording to the
// endpoint as entered, without saving it. Main thread only.
class SpeechToTextSettingsModel final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Keychain* keychain = nullptr; // no key can be saved without it
        Scheduler* scheduler = nullptr;
        // Gives dictation the endpoint the saved settings name.
        std::function<void()> applySaved;
        // The environment Penwick was started with, whose PENWICK_AI_TRANSCRIPTION_* variables
        // win over the saved settings.
        QProcessEnvironment environment = {};
    };

    explicit SpeechToTextSettingsModel(Dependencies dependencies, QObject* parent = nullptr);

    const QString& endpoint() const { return m_endpoint; }
    const QString& model() const { return m_model; }
    void setEndpoint(const QString& endpoint);
    void setModel(const QString& model);
    // A key typed but not saved yet; empty keeps the stored one.
    void setTypedKey(const QString& key) { m_typedKey = key; }

    // What dictation uses now, the environment included: "the speech-to-text service at this
    // computer (127.0.0.1:8080), model whisper-1", or "Not set up".
    QString inUse() const;
    // The variables that decide it instead of the fields, as a sentence; empty when none do.
    QString inUseSource() const;

    const QString& status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    bool isBusy() const { return m_busy; }

    void reload();
    // Checks and saves the address and model, stores a typed key, and applies them. An empty
    // address turns the endpoint off. False, with the reason in `status`, when it cannot.
    Task<bool> save();
    // Sends half a second of silence to the endpoint as entered. True when it transcribed it.
    Task<bool> testConnection();

    // Half a second of silence as a 16 kHz mono WAV file: what the test sends.
    static QByteArray silentRecording();

Q_SIGNALS:
    void changed();

private:
    QString problem() const;
    void setStatus(const QString& status, bool isError);

    Dependencies m_d;
    QString m_endpoint;
    QString m_model;
    QString m_typedKey;
    QString m_status;
    bool m_statusIsError = false;
    bool m_busy = false;
};

} // namespace penwick
