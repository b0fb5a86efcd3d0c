#include "styles/StyleSampleCollectorState.h"

#include <QHash>

namespace penwick {

StyleSampleCollectorState::StyleSampleCollectorState(QObject* parent) : QObject(parent) {}

StyleSampleCollectorState::~StyleSampleCollectorState() = default;

void StyleSampleCollectorState::appendSample(const CapturedSample& sample) {
    auto next = m_samples.value();
    next.push_back(sample);
    m_samples.setValue(std::move(next));
    if (m_captureError.value()) {
        m_captureError = std::nullopt;
    }
}

void StyleSampleCollectorState::removeSample(const QUuid& id) {
    auto next = m_samples.value();
    const auto removed =
        std::erase_if(next, [&](const CapturedSample& sample) { return sample.id == id; });
    if (removed == 0) {
        m_samples.notify();
    } else {
        m_samples.setValue(std::move(next));
    }
}

std::vector<StyleSampleCollectorState::ChannelBucket> StyleSampleCollectorState::buckets() const {
    std::vector<ChannelBucket> out;
    QHash<QString, std::size_t> index;
    for (const CapturedSample& sample : samples()) {
        auto found = index.constFind(sample.bundleId);
        if (found == index.constEnd()) {
            found = index.insert(sample.bundleId, out.size());
            out.push_back({sample.bundleId,
                           sample.displayName.isEmpty() ? sample.bundleId : sample.displayName,
                           sample.appIcon,
                           {}});
        }
        out[*found].samples.push_back(sample);
    }
    return out;
}

QString StyleSampleCollectorState::headerTitle() const {
    const Mode current = mode();
    if (current.kind == Mode::Kind::creatingNew) {
        return QStringLiteral("Collecting samples");
    }
    return QStringLiteral("Adding to ") +
           (current.styleName.isEmpty() ? QStringLiteral("Untitled") : current.styleName);
}

QString StyleSampleCollectorState::finishButtonTitle() const {
    if (mode().kind == Mode::Kind::creatingNew) {
        const std::size_t count = buckets().size();
        return count >= 2 ? QStringLiteral("Save %1").arg(count) : QStringLiteral("Save");
    }
    const std::size_t count = samples().size();
    return count >= 2 ? QStringLiteral("Add %1").arg(count) : QStringLiteral("Add");
}

} // namespace penwick
