#pragma once

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace penwick {

// One of Penwick's own prompt templates for a chat-completions model, read from a ".prompt" file:
//
//   # Comment lines and blank lines may come before the first section.
//   @system
//   Instructions for the model ...
//   @user
//   The text to work on:
//   {{text}}
//   Answer in {{target_language:inline}}.
//
// "@system" (optional) and "@user" (required) each start a section that runs to the next one;
// blank lines at either end of a section are dropped. A placeholder names a request variable
// (letters, digits and "_") and how its value enters the message:
//
//   {{name}}          a fenced block: the value between two lines of backticks longer than any
//                     run of backticks inside it, so the value can never end the block early
//   {{name:inline}}   a JSON string literal in double quotes, its quotes and line breaks escaped
//   {{name:audio}}    (user section only) the value is Base64 audio, sent as an audio part of the
//                     message in the format that the variable "audio_mime_type" names
//
// Filling is one pass over the template: a value is never read again for placeholders or section
// lines, so no input can close, extend or rewrite the template around it. Any other "{{" in a
// template is an error, so a mistyped placeholder is found when the file is read.
class PromptTemplate {
public:
    enum class Form { block, inlineString, audio };

    struct Placeholder {
        QString name;
        Form form = Form::block;
        friend bool operator==(const Placeholder&, const Placeholder&) = default;
    };
    // Literal text followed by at most one placeholder.
    struct Piece {
        QString text;
        std::optional<Placeholder> placeholder;
    };

    // Throws TemplateModelError (unknownTemplate) saying which line of `id` is wrong.
    static PromptTemplate parse(const QString& source, const QString& id);

    const QString& id() const { return m_id; }
    bool hasSystemSection() const { return m_hasSystem; }
    // Every variable the template reads, sorted, without repeats.
    QStringList variableNames() const;

    // The chat messages for `variables`: a system message when the template has one, then the
    // user message (its content a string, or a list of text and audio parts). Variables the
    // template does not read are ignored; a missing one throws TemplateModelError
    // (missingVariable).
    QJsonArray render(const QMap<QString, QString>& variables) const;

    // `value` between fences of backticks, each on a line of its own.
    static QString fenced(const QString& value);
    // `value` as a JSON string literal.
    static QString quoted(const QString& value);
    // The audio format name a chat server expects for a MIME type ("wav", "mp3", "mp4").
    static QString audioFormat(const QString& mimeType);

private:
    QString m_id;
    bool m_hasSystem = false;
    QList<Piece> m_system;
    QList<Piece> m_user;
};

} // namespace penwick
