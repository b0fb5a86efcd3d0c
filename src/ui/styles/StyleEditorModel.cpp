#include "ui/styles/StyleEditorModel.h"

#include "model/Style.h"
#include "model/StyleSample.h"
#include "platform/text/RichTextPackage.h"
#include "platform/text/Rtf.h"
#include "styles/StyleEditorState.h"

#include <QPointer>

#include <algorithm>

namespace penwick {

StyleEditorModel::StyleEditorModel(std::shared_ptr<StyleStore> store, std::shared_ptr<Style> style,
                                   QObject* parent, Scheduler* scheduler)
    : QObject(parent), m_store(std::move(store)), m_style(std::move(style)),
      m_nameDraft(m_style->name()), m_scheduler(scheduler) {}

StyleEditorModel::~StyleEditorModel() {
    // An edit typed just before the editor went is not lost.
    flushEdits();
}

QByteArray StyleEditorModel::encodeSample(const AttributedText& text) {
    if (text.isEmpty()) {
        return {};
    }
    return RichTextPackage::needsPackage(text) ? RichTextPackage::write(text)
                                               : RtfWriter::write(text);
}

void StyleEditorModel::sampleEdited(const std::shared_ptr<StyleSample>& sample,
                                    const AttributedText& text) {
    if (!sample || sample->isDeleted()) {
        return;
    }
    m_pending.insert(sample->persistentModelID(), {sample, encodeSample(text)});
    if (!m_scheduler) {
        flushEdits();
        return;
    }
    if (m_writeBack) {
        m_scheduler->cancel(*m_writeBack);
    }
    const QPointer<StyleEditorModel> self(this);
    m_writeBack = m_scheduler->postAfter(WriteBackDelay, [self] {
        if (self) {
            self->m_writeBack.reset();
            self->flushEdits();
        }
    });
}

void StyleEditorModel::flushEdits() {
    if (m_writeBack && m_scheduler) {
        m_scheduler->cancel(*m_writeBack);
    }
    m_writeBack.reset();
    const auto pending = std::exchange(m_pending, {});
    bool failed = false;
    for (const auto& [sample, body] : pending) {
        if (StyleEditorState::sampleEdited(*m_store, sample, body) == StyleChange::notSaved) {
            failed = true;
        }
    }
    if (failed) {
        report(StyleChange::notSaved, tr("Your edit could not be saved."));
        Q_EMIT changed();
    }
}

void StyleEditorModel::setNameDraft(const QString& name) {
    if (m_nameDraft != name) {
        m_nameDraft = name;
        Q_EMIT changed();
    }
}

void StyleEditorModel::report(StyleChange change, const QString& fallback) {
    std::optional<QString> failure;
    if (change == StyleChange::notSaved) {
        failure = m_store->saveError().value_or(fallback);
    }
    if (failure != m_failure) {
        m_failure = failure;
    }
}

void StyleEditorModel::commitName() {
    if (m_style->isDeleted()) {
        return;
    }
    const StyleChange change = m_store->rename(m_style, m_nameDraft);
    report(change, tr("The new name could not be saved."));
    if (change == StyleChange::unchanged) {
        m_nameDraft = m_style->name();
    }
    Q_EMIT changed();
}

std::vector<std::shared_ptr<StyleSample>> StyleEditorModel::orderedSamples() const {
    auto samples = m_style->samples();
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    return samples;
}

QStringList StyleEditorModel::sampleTexts() const {
    QStringList texts;
    for (const auto& sample : orderedSamples()) {
        texts << sample->attributedText().string();
    }
    return texts;
}

QString StyleEditorModel::sampleCountText() const {
    const auto count = qsizetype(m_style->samples().size());
    return count == 1 ? tr("1 sample") : tr("%1 samples").arg(count);
}

void StyleEditorModel::requestDeleteSample(int index) {
    const auto samples = orderedSamples();
    if (index < 0 || std::size_t(index) >= samples.size()) {
        return;
    }
    m_sampleToDelete = samples[std::size_t(index)];
    Q_EMIT changed();
}

void StyleEditorModel::cancelDeleteSample() {
    if (m_sampleToDelete) {
        m_sampleToDelete.reset();
        Q_EMIT changed();
    }
}

void StyleEditorModel::confirmDeleteSample() {
    const auto sample = std::exchange(m_sampleToDelete, nullptr);
    if (!sample) {
        return;
    }
    const auto samples = orderedSamples();
    const auto found = std::find(samples.begin(), samples.end(), sample);
    if (found == samples.end()) {
        Q_EMIT changed();
        return;
    }
    deleteSample(int(found - samples.begin()));
}

void StyleEditorModel::deleteSample(int index) {
    const auto samples = orderedSamples();
    if (index < 0 || std::size_t(index) >= samples.size()) {
        return;
    }
    const auto& sample = samples[std::size_t(index)];
    // A waiting edit must not write into the sample after it is gone; those of the other
    // samples are written first, since their panes are built again from the stored text.
    m_pending.remove(sample->persistentModelID());
    flushEdits();
    report(m_store->deleteSample(sample), tr("The sample could not be deleted."));
    Q_EMIT changed();
}

bool StyleEditorModel::canAddSamples() const {
    return !m_style->isDeleted() && m_style->samples().size() < std::size_t(SampleLimit);
}

QString StyleEditorModel::sampleLimitText() const {
    return tr("%1 / %2").arg(qsizetype(m_style->samples().size())).arg(SampleLimit);
}

void StyleEditorModel::requestMoreSamples() {
    if (!canAddSamples()) {
        return;
    }
    flushEdits();
    commitName();
    Q_EMIT addSamplesRequested(m_style);
}

void StyleEditorModel::close() {
    flushEdits();
    commitName();
    Q_EMIT closeRequested();
}

} // namespace penwick
