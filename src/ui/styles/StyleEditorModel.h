#pragma once

#include "foundation/Scheduler.h"
#include "platform/store/PersistentIdentifier.h"
#include "styles/StyleStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace penwick {

class AttributedText;
class Style;
class StyleSample;

// The style editor's behaviour over one style: the name being typed, committed as a rename when
// editing ends or the editor closes (an empty or unchanged name keeps the old one), and the
// style's samples in their stored order, each of which can be edited in place (the edit is
// written back WriteBackDelay after the last keystroke, and at once when the editor closes or
// asks for more samples) and deleted. Main thread only.
class StyleEditorModel final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration WriteBackDelay = std::chrono::milliseconds(500);

    // Without a scheduler every edit is written at once.
    StyleEditorModel(std::shared_ptr<StyleStore> store, std::shared_ptr<Style> style,
                     QObject* parent = nullptr, Scheduler* scheduler = nullptr);
    ~StyleEditorModel() override;

    const std::shared_ptr<Style>& style() const { return m_style; }
    const QString& nameDraft() const { return m_nameDraft; }
    void setNameDraft(const QString& name);
    // Renames the style to the trimmed draft; the draft returns to the stored name when the
    // rename is refused.
    void commitName();

    // The samples' plain texts in sort order, and the count line ("1 sample", "3 samples").
    QStringList sampleTexts() const;
    std::vector<std::shared_ptr<StyleSample>> samples() const { return orderedSamples(); }
    QString sampleCountText() const;
    // The Delete button: asks first. The sample at `index` waits for the answer.
    void requestDeleteSample(int index);
    const std::shared_ptr<StyleSample>& sampleToDelete() const { return m_sampleToDelete; }
    void cancelDeleteSample();
    // Deletes the sample waiting for the answer, wherever it has moved meanwhile.
    void confirmDeleteSample();
    // Deletes at once; drops any edit still waiting for the sample.
    void deleteSample(int index);

    // The sample's text as the user changed it; written back after WriteBackDelay.
    void sampleEdited(const std::shared_ptr<StyleSample>& sample, const AttributedText& text);
    // Writes every waiting edit now.
    void flushEdits();
    bool hasPendingEdits() const { return !m_pending.isEmpty(); }
    // The stored form of a sample's text: RTF, or the image-carrying package when RTF alone
    // would lose part of it.
    static QByteArray encodeSample(const AttributedText& text);

    const std::optional<QString>& failure() const { return m_failure; }

    // Commits the name and asks the host to close the editor.
    void close();

    // A style holds at most this many samples; from there on no more are asked for.
    static constexpr int SampleLimit = 25;
    bool canAddSamples() const;
    // "3 / 25".
    QString sampleLimitText() const;
    // Commits the name and asks the host for more samples.
    void requestMoreSamples();

Q_SIGNALS:
    void changed();
    void closeRequested();
    void addSamplesRequested(const std::shared_ptr<penwick::Style>& style);

private:
    std::vector<std::shared_ptr<StyleSample>> orderedSamples() const;
    void report(StyleChange change, const QString& fallback);

    std::shared_ptr<StyleStore> m_store;
    std::shared_ptr<Style> m_style;
    QString m_nameDraft;
    std::optional<QString> m_failure;
    Scheduler* m_scheduler = nullptr;
    std::shared_ptr<StyleSample> m_sampleToDelete;
    std::optional<TimerId> m_writeBack;
    QHash<PersistentIdentifier, std::pair<std::shared_ptr<StyleSample>, QByteArray>> m_pending;
};

} // namespace penwick
