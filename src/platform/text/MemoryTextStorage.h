#pragma once

#include "platform/text/TextStorage.h"

namespace penwick {

// A TextStorage over an AttributedText in memory: what extensions are tested against, and
// what headless code edits.
class MemoryTextStorage final : public TextStorage {
    Q_OBJECT
public:
    explicit MemoryTextStorage(const AttributedText& text = {}, QObject* parent = nullptr);

    AttributedText attributedText() const override { return m_text; }

protected:
    void replaceCharacters(TextRange range, const AttributedText& text) override;
    void writeAttributes(qsizetype location, const AttributedText& segment) override;

private:
    AttributedText m_text;
};

} // namespace penwick
