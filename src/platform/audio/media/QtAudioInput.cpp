#include "platform/audio/media/QtAudioInput.h"

#include "platform/audio/AudioError.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>
#include <vector>

namespace penwick {

QtAudioInput::QtAudioInput(QObject* parent) : QObject(parent) {}

QtAudioInput::~QtAudioInput() {
    stop();
}

QMediaDevices& QtAudioInput::devices() {
    if (!m_devices) {
        m_devices = std::make_unique<QMediaDevices>();
        connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, [this] {
            if (m_onDeviceChange) {
                m_onDeviceChange();
            }
        });
    }
    return *m_devices;
}

bool QtAudioInput::hasInputDevice() {
    devices();
    return !QMediaDevices::defaultAudioInput().isNull();
}

int QtAudioInput::preferredSampleRate() {
    devices();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        return 0;
    }
    return device.preferredFormat().sampleRate();
}

void QtAudioInput::prewarm() {
    devices();
    // Reading the default device's format is enough to bring the sound server connection up.
    (void)QMediaDevices::defaultAudioInput().preferredFormat();
}

void QtAudioInput::start(int sampleRate, BlockHandler onBlock) {
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        throw AudioError(AudioError::deviceFailed, QStringLiteral("No audio input device"));
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        throw AudioError(AudioError::deviceFailed,
                         QStringLiteral("The input device does not record 32-bit float mono at "
                                        "%1 Hz")
                             .arg(sampleRate));
    }
    m_source = std::make_unique<QAudioSource>(device, format);
    m_onBlock = std::move(onBlock);
    m_partial.clear();
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
        if (m_source && m_source->error() == QAudio::IOError && m_onDeviceChange) {
            m_onDeviceChange();
        }
    });
    m_stream = m_source->start();
    if (!m_stream || m_source->error() != QAudio::NoError) {
        const int code = static_cast<int>(m_source->error());
        m_source.reset();
        m_onBlock = {};
        throw AudioError(AudioError::deviceFailed,
                         QStringLiteral("The audio input did not start (error %1)").arg(code));
    }
    connect(m_stream.data(), &QIODevice::readyRead, this, [this] { readAvailable(); });
}

void QtAudioInput::readAvailable() {
    if (!m_stream || !m_onBlock) {
        return;
    }
    m_partial += m_stream->readAll();
    const qsizetype frames = m_partial.size() / qsizetype(sizeof(float));
    if (frames == 0) {
        return;
    }
    std::vector<float> samples(static_cast<std::size_t>(frames));
    std::memcpy(samples.data(), m_partial.constData(), samples.size() * sizeof(float));
    m_partial.remove(0, frames * qsizetype(sizeof(float)));
    m_onBlock(samples.data(), frames);
}

void QtAudioInput::stop() {
    if (m_source) {
        // Whatever the server already handed over belongs to the recording.
        readAvailable();
        m_source->disconnect(this);
        if (m_stream) {
            m_stream->disconnect(this);
        }
        m_source->stop();
        m_source.reset();
    }
    m_stream = nullptr;
    m_onBlock = {};
    m_partial.clear();
}

void QtAudioInput::setDeviceChangeHandler(DeviceChangeHandler handler) {
    m_onDeviceChange = std::move(handler);
}

} // namespace penwick
