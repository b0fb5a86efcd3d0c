#include "platform/text/TextStorage.h"

#include "platform/text/TextStorageSupport.h"

namespace penwick {

TextStorage::TextStorage(QObject* parent) : QObject(parent) {}
TextStorage::~TextStorage() = default;

QString TextStorage::string() const {
    return attributedText().string();
}
qsizetype TextStorage::length() const {
    return attributedText().length();
}

AttributedText TextStorage::attributedSubstring(TextRange range) const {
    return attributedText().mid(range);
}

TextAttributes TextStorage::attributesAt(qsizetype index, TextRange* effectiveRange) const {
    return attributedText().attributesAt(index, effectiveRange);
}

QVariant TextStorage::attribute(const QString& key, qsizetype index,
                                TextRange* effectiveRange) const {
    return attributedText().attribute(key, index, effectiveRange);
}

void TextStorage::enumerateAttribute(const QString& key, TextRange range,
                                     const AttributedText::ValueVisitor& visit) const {
    attributedText().enumerateAttribute(key, range, visit);
}

void TextStorage::enumerateAttributes(TextRange range,
                                      const AttributedText::RunVisitor& visit) const {
    attributedText().enumerateRuns(range, visit);
}

TextRange TextStorage::paragraphRange(TextRange range) const {
    return attributedText().paragraphRange(range);
}

void TextStorage::applyParagraphAligned(
    TextRange range, const std::function<void(AttributedText&, TextRange)>& change) {
    const AttributedText text = attributedText();
    range = range.clampedTo(text.length());
    if (range.isEmpty()) {
        return;
    }
    const TextRange paragraphs = text.paragraphRange(range);
    const AttributedText before = text.mid(paragraphs);
    AttributedText segment = before;
    change(segment, range.shifted(-paragraphs.location));
    textsupport::settleParagraphStyles(segment);
    if (segment == before) {
        return;
    }
    beginEditing();
    writeAttributes(paragraphs.location, segment);
    reportEdit(EditedAttributes, range, range.length);
    endEditing();
}

void TextStorage::addAttribute(const QString& key, const QVariant& value, TextRange range) {
    if (key == TextKey::ParagraphStyle) {
        range = paragraphRange(range);
    }
    applyParagraphAligned(range, [&](AttributedText& segment, TextRange relative) {
        segment.addAttribute(key, value, relative);
    });
}

void TextStorage::addAttributes(const TextAttributes& attributes, TextRange range) {
    if (attributes.contains(TextKey::ParagraphStyle)) {
        range = paragraphRange(range);
    }
    applyParagraphAligned(range, [&](AttributedText& segment, TextRange relative) {
        segment.addAttributes(attributes, relative);
    });
}

void TextStorage::removeAttribute(const QString& key, TextRange range) {
    if (key == TextKey::ParagraphStyle) {
        range = paragraphRange(range);
    }
    applyParagraphAligned(range, [&](AttributedText& segment, TextRange relative) {
        segment.removeAttribute(key, relative);
    });
}

void TextStorage::setAttributes(const TextAttributes& attributes, TextRange range) {
    applyParagraphAligned(range, [&](AttributedText& segment, TextRange relative) {
        segment.setAttributes(attributes, relative);
    });
}

void TextStorage::transformAttributes(TextRange range,
                                      const std::function<void(TextAttributes&)>& change) {
    applyParagraphAligned(range, [&](AttributedText& segment, TextRange relative) {
        segment.transformAttributes(relative, change);
    });
}

void TextStorage::replace(TextRange range, const AttributedText& replacement) {
    const AttributedText text = attributedText();
    range = range.clampedTo(text.length());
    const AttributedText inserted = textsupport::normalizedLineEnds(replacement);
    if (range.isEmpty() && inserted.isEmpty()) {
        return;
    }
    // The paragraphs around the edit, including the one after it, since removing a
    // terminator joins them.
    const qsizetype lookahead = range.end() < text.length() ? 1 : 0;
    const TextRange paragraphs = text.paragraphRange({range.location, range.length + lookahead});
    AttributedText segment = text.mid(paragraphs);
    segment.replace(range.shifted(-paragraphs.location), inserted);
    textsupport::settleParagraphStyles(segment);

    beginEditing();
    replaceCharacters(range, inserted);
    writeAttributes(paragraphs.location, segment);
    followEdit(range, inserted.length());
    reportEdit(EditedCharacters | EditedAttributes, range, inserted.length());
    endEditing();
}

void TextStorage::replace(TextRange range, const QString& text) {
    replace(range, AttributedText(text, textsupport::insertionAttributes(attributedText(), range)));
}

void TextStorage::setAttributedText(const AttributedText& text) {
    replace(TextRange{0, length()}, text);
}

void TextStorage::beginEditing() {
    if (m_editDepth++ == 0) {
        batchStarted();
    }
}

void TextStorage::endEditing() {
    if (m_editDepth == 0) {
        qWarning("TextStorage::endEditing without beginEditing");
        return;
    }
    if (--m_editDepth > 0) {
        return;
    }
    batchFinished();
    if (m_hasPendingEdit) {
        m_hasPendingEdit = false;
        const EditMask mask = m_pendingMask;
        const TextRange range = m_pendingRange;
        const qsizetype delta = m_pendingDelta;
        m_pendingMask = {};
        m_pendingDelta = 0;
        emit edited(mask, range, delta);
    }
}

void TextStorage::reportEdit(EditMask mask, TextRange oldRange, qsizetype newLength) {
    const qsizetype delta = newLength - oldRange.length;
    const TextRange edited{oldRange.location, newLength};
    if (!m_hasPendingEdit) {
        m_hasPendingEdit = true;
        m_pendingMask = mask;
        m_pendingRange = edited;
        m_pendingDelta = delta;
    } else {
        // Carry the earlier range into the new coordinates, then take the union.
        const auto follow = [&](qsizetype p) {
            if (p >= oldRange.end()) {
                return p + delta;
            }
            return p > oldRange.location ? oldRange.location + newLength : p;
        };
        const TextRange earlier{follow(m_pendingRange.location),
                                follow(m_pendingRange.end()) - follow(m_pendingRange.location)};
        m_pendingRange = earlier.united(edited);
        m_pendingMask |= mask;
        m_pendingDelta += delta;
    }
    if (m_editDepth == 0) {
        beginEditing();
        endEditing();
    }
}

void TextStorage::followEdit(TextRange oldRange, qsizetype newLength) {
    const auto follow = [&](qsizetype p) {
        if (p < oldRange.location) {
            return p;
        }
        if (p > oldRange.end()) {
            return p + newLength - oldRange.length;
        }
        return oldRange.location + newLength;
    };
    const qsizetype start = follow(m_selection.location);
    const TextRange moved{start, std::max<qsizetype>(follow(m_selection.end()) - start, 0)};
    if (moved != m_selection) {
        m_selection = moved;
        emit selectionChanged(m_selection);
    }
}

void TextStorage::noteExternalEdit(EditMask mask, TextRange oldRange, qsizetype newLength) {
    if (mask & EditedCharacters) {
        followEdit(oldRange, newLength);
    }
    reportEdit(mask, oldRange, newLength);
}

void TextStorage::setSelectedRange(TextRange range) {
    range = range.clampedTo(length());
    if (range == m_selection) {
        return;
    }
    m_selection = range;
    updateTypingAttributesFromSelection();
    emit selectionChanged(m_selection);
}

void TextStorage::updateTypingAttributesFromSelection() {
    const AttributedText text = attributedText();
    if (text.isEmpty()) {
        return;
    }
    qsizetype index = m_selection.location;
    if (m_selection.length == 0 && index > 0) {
        --index;
    }
    TextAttributes attributes = text.attributesAt(std::min(index, text.length() - 1));
    attributes.remove(TextKey::Attachment);
    setTypingAttributes(attributes);
}

void TextStorage::setTypingAttributes(const TextAttributes& attributes) {
    if (attributes == m_typingAttributes) {
        return;
    }
    m_typingAttributes = attributes;
    emit typingAttributesChanged();
}

void TextStorage::insertAsTyped(const QString& text) {
    const TextRange selection = m_selection;
    beginEditing();
    replace(selection, AttributedText(text, m_typingAttributes));
    const TextRange caret{
        selection.location + textsupport::normalizedLineEnds(AttributedText(text)).length(), 0};
    if (caret != m_selection) {
        m_selection = caret;
        emit selectionChanged(m_selection);
    }
    endEditing();
}

} // namespace penwick
