#include "editor/extensions/SyntaxHighlightExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "palette/ThemeColors.h"

#include <QRegularExpression>

namespace penwick {

namespace {

constexpr auto kDelay = std::chrono::milliseconds(200);

} // namespace

SyntaxHighlightExtension::SyntaxHighlightExtension(Scheduler& scheduler)
    : m_scheduler(&scheduler) {}

SyntaxHighlightExtension::~SyntaxHighlightExtension() {
    if (m_pending)
        m_scheduler->cancel(*m_pending);
}

int SyntaxHighlightExtension::priority() const {
    return ExtensionPriority::syntaxHighlight;
}

const QStringList& SyntaxHighlightExtension::keywords() {
    static const QStringList words =
        QStringLiteral(
            "func var let if else for while return import class struct enum protocol extension "
            "guard "
            "switch case break continue do try catch throw throws async await true false nil self "
            "super init static private public internal final override function const export "
            "default "
            "from new this def elif in is not and or with as pass print type interface implements "
            "abstract void")
            .split(u' ');
    return words;
}

QList<HighlightSpan> SyntaxHighlightExtension::highlightSpans(const QString& code) {
    const QColor keyword = colorFromHex(u"AF52DE");
    const QColor string = colorFromHex(u"C41A16");
    const QColor comment = colorFromHex(u"5D6C79");
    const QColor number = colorFromHex(u"1C00CF");
    const QColor type = colorFromHex(u"0B4F79");
    QList<std::pair<QString, QColor>> passes{
        {QStringLiteral(R"("[^"\\]*(?:\\.[^"\\]*)*")"), string},
        {QStringLiteral(R"('[^'\\]*(?:\\.[^'\\]*)*')"), string},
        {QStringLiteral("//.*$"), comment},
        {QStringLiteral("#.*$"), comment},
        {QStringLiteral(R"(\b\d+\.?\d*\b)"), number},
    };
    for (const QString& word : keywords())
        passes.append({QStringLiteral("\\b") + word + QStringLiteral("\\b"), keyword});
    passes.append({QStringLiteral(R"(\b[A-Z][a-zA-Z0-9]*\b)"), type});

    // One colour per code unit; later passes overwrite earlier ones.
    QList<QColor> colors(code.size(), EditorContext::defaultTextColor());
    for (const auto& [pattern, color] : passes) {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        if (!expression.isValid())
            continue;
        auto it = expression.globalMatch(code);
        while (it.hasNext()) {
            const auto match = it.next();
            for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
                colors[i] = color;
        }
    }
    QList<HighlightSpan> spans;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        if (!spans.isEmpty() && spans.last().color == colors.at(i) && spans.last().range.end() == i)
            ++spans.last().range.length;
        else
            spans.append({{i, 1}, colors.at(i)});
    }
    return spans;
}

void SyntaxHighlightExtension::onUpdate(EditorContext& context) {
    scheduleHighlight(context);
}

void SyntaxHighlightExtension::scheduleHighlight(EditorContext& context) {
    if (m_pending)
        m_scheduler->cancel(*m_pending);
    std::weak_ptr<SyntaxHighlightExtension> weak = sharedSelf<SyntaxHighlightExtension>();
    QPointer<EditorContext> target(&context);
    m_pending = m_scheduler->postAfter(kDelay, [weak, target] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_pending.reset();
        if (target)
            self->highlightCodeBlocks(*target);
    });
}

void SyntaxHighlightExtension::highlightCodeBlocks(EditorContext& context) {
    auto* storage = context.textStorage();
    QList<HighlightSpan> highlights;
    if (storage && storage->length() > 0) {
        const QString text = storage->string();
        storage->enumerateAttribute(
            TextKey::CodeBlock, {0, storage->length()},
            [&](const QVariant& value, TextRange range) {
                if (!value.isValid())
                    return true;
                for (HighlightSpan span : highlightSpans(text.mid(range.location, range.length))) {
                    span.range = span.range.shifted(range.location);
                    highlights.append(span);
                }
                return true;
            });
    }
    // Set even when the colours did not change: an edit may have dropped some of the shown
    // ones, which this pass puts back. The layer ignores an equal set.
    QList<Decoration> decorations;
    decorations.reserve(highlights.size());
    for (const HighlightSpan& span : std::as_const(highlights))
        decorations.append({span.range, QColor(), span.color});
    context.decorations().set(DecorationKind::syntax, decorations);
    if (highlights == m_highlights)
        return;
    m_highlights = highlights;
    if (onHighlightsChanged)
        onHighlightsChanged();
}

} // namespace penwick
