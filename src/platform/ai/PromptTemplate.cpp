#include "platform/ai/PromptTemplate.h"

#include "platform/ai/TemplateModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace penwick {

namespace {

using Kind = TemplateModelError::Kind;

const QString kAudioMimeVariable = QStringLiteral("audio_mime_type");

[[noreturn]] void fail(const QString& id, int line, const QString& what) {
    throw TemplateModelError(Kind::unknownTemplate,
                             QStringLiteral("The prompt template \"%1\" cannot be read (line %2: "
                                            "%3).")
                                 .arg(id)
                                 .arg(line)
                                 .arg(what));
}

// Splits a section's text into literal pieces and placeholders. `firstLine` numbers the
// section's first line for error messages.
QList<PromptTemplate::Piece> pieces(const QString& text, const QString& id, int firstLine,
                                    bool allowAudio) {
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\{\{([A-Za-z_][A-Za-z0-9_]*)(?::([a-z]+))?\}\})"));
    QList<PromptTemplate::Piece> out;
    qsizetype at = 0;
    auto lineOf = [&](qsizetype offset) {
        return firstLine + static_cast<int>(text.left(offset).count(u'\n'));
    };
    while (true) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), at);
        if (open < 0) {
            out.append({text.mid(at), std::nullopt});
            return out;
        }
        const QRegularExpressionMatch match =
            placeholder.match(text, open, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch()) {
            fail(id, lineOf(open), QStringLiteral("\"{{\" that does not open a placeholder"));
        }
        PromptTemplate::Placeholder p{match.captured(1), PromptTemplate::Form::block};
        const QString form = match.captured(2);
        if (form == QStringLiteral("inline")) {
            p.form = PromptTemplate::Form::inlineString;
        } else if (form == QStringLiteral("audio")) {
            if (!allowAudio) {
                fail(id, lineOf(open), QStringLiteral("audio outside the user section"));
            }
            p.form = PromptTemplate::Form::audio;
        } else if (!form.isEmpty()) {
            fail(id, lineOf(open), QStringLiteral("unknown form \"%1\"").arg(form));
        }
        out.append({text.mid(at, open - at), p});
        at = match.capturedEnd(0);
    }
}

QString trimBlankLines(const QStringList& lines) {
    qsizetype first = 0;
    qsizetype last = lines.size();
    while (first < last && lines.at(first).trimmed().isEmpty()) {
        ++first;
    }
    while (last > first && lines.at(last - 1).trimmed().isEmpty()) {
        --last;
    }
    return lines.mid(first, last - first).join(u'\n');
}

int longestBacktickRun(const QString& value) {
    int longest = 0;
    int run = 0;
    for (const QChar c : value) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

const QString& variable(const QMap<QString, QString>& variables, const QString& name,
                        const QString& id) {
    const auto it = variables.constFind(name);
    if (it == variables.constEnd()) {
        throw TemplateModelError(Kind::missingVariable,
                                 QStringLiteral("The prompt template \"%1\" needs the input "
                                                "\"%2\".")
                                     .arg(id, name));
    }
    return it.value();
}

QString fill(const PromptTemplate::Piece& piece, const QMap<QString, QString>& variables,
             const QString& id) {
    if (!piece.placeholder) {
        return piece.text;
    }
    const QString& value = variable(variables, piece.placeholder->name, id);
    if (piece.placeholder->form == PromptTemplate::Form::inlineString) {
        return piece.text + PromptTemplate::quoted(value);
    }
    return piece.text + PromptTemplate::fenced(value);
}

QJsonObject textPart(const QString& text) {
    return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

} // namespace

PromptTemplate PromptTemplate::parse(const QString& source, const QString& id) {
    QString normalised = source;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalised.split(u'\n');

    PromptTemplate out;
    out.m_id = id;
    enum class Section { preamble, system, user } section = Section::preamble;
    bool sawUser = false;
    QStringList body;
    int bodyStart = 0;
    auto close = [&] {
        if (section == Section::preamble) {
            return;
        }
        // The body's first line after blank ones at its start.
        int first = bodyStart;
        for (const QString& line : body) {
            if (!line.trimmed().isEmpty()) {
                break;
            }
            ++first;
        }
        const QString text = trimBlankLines(body);
        if (section == Section::system) {
            out.m_system = pieces(text, id, first, false);
        } else {
            out.m_user = pieces(text, id, first, true);
        }
    };

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString trimmed = line.trimmed();
        const int number = i + 1;
        if (trimmed == QStringLiteral("@system") || trimmed == QStringLiteral("@user")) {
            const bool isSystem = trimmed == QStringLiteral("@system");
            if ((isSystem && out.m_hasSystem) || (!isSystem && sawUser)) {
                fail(id, number, QStringLiteral("a second %1 section").arg(trimmed));
            }
            close();
            section = isSystem ? Section::system : Section::user;
            out.m_hasSystem = out.m_hasSystem || isSystem;
            sawUser = sawUser || !isSystem;
            body.clear();
            bodyStart = number + 1;
            continue;
        }
        if (section == Section::preamble) {
            if (!trimmed.isEmpty() && !trimmed.startsWith(u'#')) {
                fail(id, number, QStringLiteral("text before the first section"));
            }
            continue;
        }
        body.append(line);
    }
    close();
    if (!sawUser) {
        fail(id, static_cast<int>(lines.size()), QStringLiteral("no @user section"));
    }
    return out;
}

QStringList PromptTemplate::variableNames() const {
    QStringList names;
    for (const QList<Piece>* section : {&m_system, &m_user}) {
        for (const Piece& piece : *section) {
            if (piece.placeholder && !names.contains(piece.placeholder->name)) {
                names.append(piece.placeholder->name);
            }
            if (piece.placeholder && piece.placeholder->form == Form::audio &&
                !names.contains(kAudioMimeVariable)) {
                names.append(kAudioMimeVariable);
            }
        }
    }
    names.sort();
    return names;
}

QJsonArray PromptTemplate::render(const QMap<QString, QString>& variables) const {
    QJsonArray messages;
    if (m_hasSystem) {
        QString text;
        for (const Piece& piece : m_system) {
            text += fill(piece, variables, m_id);
        }
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                    {QStringLiteral("content"), text}});
    }

    QJsonArray parts;
    QString text;
    for (const Piece& piece : m_user) {
        if (piece.placeholder && piece.placeholder->form == Form::audio) {
            const QString& data = variable(variables, piece.placeholder->name, m_id);
            const QString& mime = variable(variables, kAudioMimeVariable, m_id);
            text += piece.text;
            if (!text.isEmpty()) {
                parts.append(textPart(text));
            }
            text.clear();
            parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("input_audio")},
                                     {QStringLiteral("input_audio"),
                                      QJsonObject{{QStringLiteral("data"), data},
                                                  {QStringLiteral("format"), audioFormat(mime)}}}});
            continue;
        }
        text += fill(piece, variables, m_id);
    }
    QJsonValue content;
    if (parts.isEmpty()) {
        content = text;
    } else {
        if (!text.isEmpty()) {
            parts.append(textPart(text));
        }
        content = parts;
    }
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), content}});
    return messages;
}

QString PromptTemplate::fenced(const QString& value) {
    const QString fence(std::max(3, longestBacktickRun(value) + 1), u'`');
    return fence + u'\n' + value + u'\n' + fence;
}

QString PromptTemplate::quoted(const QString& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // "[" + literal + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString PromptTemplate::audioFormat(const QString& mimeType) {
    const QString type = mimeType.trimmed().toLower().section(u';', 0, 0).trimmed();
    if (type == QStringLiteral("audio/wav") || type == QStringLiteral("audio/x-wav") ||
        type == QStringLiteral("audio/wave")) {
        return QStringLiteral("wav");
    }
    if (type == QStringLiteral("audio/mpeg") || type == QStringLiteral("audio/mp3")) {
        return QStringLiteral("mp3");
    }
    QString subtype = type.section(u'/', 1);
    if (subtype.startsWith(QStringLiteral("x-"))) {
        subtype = subtype.mid(2);
    }
    return subtype.isEmpty() ? QStringLiteral("wav") : subtype;
}

} // namespace penwick
