#pragma once

// A microphone that hears speech, for the journeys that dictate: a PulseAudio server of the
// journey's own, speaking only on its socket, whose default source is a pipe fed with a
// generated speech-like signal at the pace it is played.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace penwick::test {

class SpeakingMicrophone {
public:
    // The server's socket, pipe and log live in a folder of its own, readable by this user only.
    SpeakingMicrophone();
    ~SpeakingMicrophone();
    SpeakingMicrophone(const SpeakingMicrophone&) = delete;
    SpeakingMicrophone& operator=(const SpeakingMicrophone&) = delete;

    bool isUp() const { return m_feeder.joinable(); }
    // The program's environment entries that make this server its sound server.
    QStringList environment() const;

private:
    void feed();

    QTemporaryDir m_private; // goes after the server has stopped
    QString m_folder;
    QProcess m_server;
    std::thread m_feeder;
    std::atomic<bool> m_stop = false;
};

} // namespace penwick::test
