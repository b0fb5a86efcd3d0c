#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include "foundation/SerialWorker.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/LinkSafety.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/features/EditorState.h"
#include "editor/features/PasteSanitizationExtension.h"
#include "editor/features/PasteboardReader.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/HtmlImageSources.h"
#include "editor/interchange/PlainBody.h"
#include "foundation/Error.h"
#include "logging/Log.h"
#include "platform/text/PlainText.h"
#include "webeditor/core/WebEditorBridge.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

#include <typeinfo>

namespace penwick {

namespace {

const auto Editor = Log::Category::editor;

QString utf8Length(const QString& text) {
    return QString::number(text.toUtf8().size());
}

// Replaces the sources of remote https images in `html` by vetted data URLs, at most `limit`
// different addresses. An image that cannot be fetched keeps its address, which the HTML reader
// then drops: nothing unvetted reaches the page. The HTML parser finds the sources
// (HtmlImageSources); a document it refuses is dropped whole.
Task<QString> embedRemoteImagesIn(QString html, std::function<Task<QString>(QString)> fetch,
                                  int limit) {
    if (!fetch) {
        co_return html;
    }
    std::optional<HtmlImageSources> images = HtmlImageSources::read(html);
    if (!images) {
        Log::warning(Editor, QStringLiteral("Pasted HTML refused by the HTML parser — dropped"),
                     {{QStringLiteral("bytes"), utf8Length(html)}});
        co_return QString();
    }
    // The editor takes a picture from an img's src alone: a srcset candidate or an SVG image's
    // address is dropped unfetched rather than passed on unvetted.
    QStringList addresses;
    for (qsizetype i = 0; i < images->sources().size(); ++i) {
        const QString& src = images->sources().at(i);
        if (images->kind(i) != HtmlImageSources::Kind::src) {
            images->replace(i, QString());
        } else if (src.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) &&
                   !addresses.contains(src)) {
            addresses.append(src);
        }
    }
    QHash<QString, QString> embedded;
    for (qsizetype i = 0; i < addresses.size() && i < limit; ++i) {
        try {
            embedded.insert(addresses.at(i), co_await fetch(addresses.at(i)));
        } catch (const std::exception& error) {
            Log::warning(Editor, QStringLiteral("Pasted image could not be embedded"),
                         {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
        }
    }
    for (qsizetype i = 0; i < images->sources().size(); ++i) {
        if (const auto it = embedded.constFind(images->sources().at(i));
            it != embedded.constEnd()) {
            images->replace(i, *it);
        }
    }
    co_return images->html();
}

// Why the image the pasteboard offers cannot go in (too large, unreadable); nothing when it
// offers none or one the editor takes.
std::optional<QString> refusedImage(const QMimeData& data) {
    for (const char* format : {"image/png", "image/tiff"}) {
        const QByteArray bytes = data.data(QLatin1String(format));
        if (bytes.isEmpty())
            continue;
        const ImageValidationResult checked = ImageExtension::validateImageData(bytes);
        return checked.isValid() ? std::nullopt : checked.message();
    }
    return std::nullopt;
}

// Pasted content is cut to the native editor's limit, whichever road it came by.
AttributedText capped(AttributedText text, const QString& source) {
    if (text.length() <= MaxPasteLength)
        return text;
    Log::warning(Editor, QStringLiteral("Paste content exceeds size limit, truncating"),
                 {{QStringLiteral("originalLength"), QString::number(text.length())},
                  {QStringLiteral("maxLength"), QString::number(MaxPasteLength)},
                  {QStringLiteral("source"), source}});
    return truncatedAtCodePoint(text, MaxPasteLength);
}

} // namespace

WebRichTextEditorCoordinator::WebRichTextEditorCoordinator(WebEditorHost& host,
                                                           WebEditorState& webEditorState,
                                                           EditorState* editorState,
                                                           WebEditorCollaborators collaborators,
                                                           QObject* parent)
    : QObject(parent), m_host(&host), m_state(&webEditorState), m_editorState(editorState),
      m_c(std::move(collaborators)) {}

WebRichTextEditorCoordinator::~WebRichTextEditorCoordinator() {
    *m_alive = false;
    cancelRegeneration();
    detach();
}

void WebRichTextEditorCoordinator::attach() {
    if (m_host) {
        m_host->acquire(this);
    }
}

void WebRichTextEditorCoordinator::detach() {
    if (m_host) {
        m_host->release(this);
    }
}

bool WebRichTextEditorCoordinator::holdsPage() const {
    return m_host && m_host->holds(this);
}

void WebRichTextEditorCoordinator::send(const QString& script) {
    if (m_host) {
        m_host->runScript(this, script);
    }
}

// --- Content -------------------------------------------------------------------------------

void WebRichTextEditorCoordinator::setContent(const TemplateContent& content) {
    m_content = content;
    if (!m_hasMounted) {
        return;
    }
    if (m_content.richBodyJSON == m_lastAppliedJSON && m_content.richBody == m_lastAppliedRTF) {
        return;
    }
    Log::info(Editor, QStringLiteral("Web editor: external content change detected, remounting"));
    // The new content replaces whatever the page produced before it.
    cancelRegeneration();
    m_lastRead.reset();
    m_pageChanged = false;
    mount();
}

void WebRichTextEditorCoordinator::update(const TemplateContent& content, bool isEditable) {
    setEditable(isEditable);
    setContent(content);
}

QString WebRichTextEditorCoordinator::plainTextToMountHTML(const QString& text) {
    // The inverse of the plain form: a line per paragraph, an empty line an empty paragraph, so
    // a plain body comes back from its first edit as it went in.
    QString html;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        line.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        line.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        html += QStringLiteral("<p>") + line + QStringLiteral("</p>");
    }
    return html;
}

QString WebRichTextEditorCoordinator::plainTextToPasteHTML(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    QString html;
    for (const QString& line : escaped.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        html += QStringLiteral("<p>") + line + QStringLiteral("</p>");
    }
    return html;
}

QJsonObject WebRichTextEditorCoordinator::mountPayload() const {
    if (m_content.richBodyJSON) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*m_content.richBodyJSON, &error);
        if (error.error == QJsonParseError::NoError &&
            (document.isObject() || document.isArray())) {
            Log::debug(
                Editor, QStringLiteral("Web editor mount: JSON path"),
                {{QStringLiteral("bytes"), QString::number(m_content.richBodyJSON->size())}});
            const QJsonValue value =
                document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
            return QJsonObject{{QStringLiteral("json"), value}};
        }
    }
    if (m_content.richBodyHTML && !m_content.richBodyHTML->isEmpty()) {
        Log::debug(Editor, QStringLiteral("Web editor mount: source HTML path"),
                   {{QStringLiteral("html_bytes"), utf8Length(*m_content.richBodyHTML)}});
        return QJsonObject{{QStringLiteral("html"), *m_content.richBodyHTML}};
    }
    if (m_content.richBody && m_c.codec) {
        if (auto html = htmlFromRTF(*m_c.codec, *m_content.richBody, m_content.annotationsData)) {
            Log::debug(Editor, QStringLiteral("Web editor mount: RTF→HTML path"),
                       {{QStringLiteral("html_bytes"), utf8Length(*html)}});
            return QJsonObject{{QStringLiteral("html"), *html}};
        }
    }
    if (!m_content.body.isEmpty()) {
        Log::debug(Editor, QStringLiteral("Web editor mount: plainText path"),
                   {{QStringLiteral("chars"), QString::number(m_content.body.size())}});
        return QJsonObject{{QStringLiteral("html"), plainTextToMountHTML(m_content.body)}};
    }
    Log::debug(Editor, QStringLiteral("Web editor mount: empty path"));
    return {};
}

void WebRichTextEditorCoordinator::mount() {
    const QJsonObject payload = mountPayload();
    m_lastAppliedJSON = m_content.richBodyJSON;
    m_lastAppliedRTF = m_content.richBody;
    if (m_state) {
        m_state->setIsLoadingContent(true);
    }
    send(WebEditorScripts::mount(payload));
}

// --- Readiness -----------------------------------------------------------------------------

void WebRichTextEditorCoordinator::bundleDidBecomeReady() {
    if (m_hasMounted) {
        // The page loaded again and starts empty: the content goes back in, with its state.
        Log::info(Editor, QStringLiteral("Web editor page ready again, remounting"));
        mount();
        if (m_editable) {
            send(WebEditorScripts::setEditable(*m_editable));
        }
    } else {
        m_hasMounted = true;
        Log::info(Editor, QStringLiteral("Web editor bundle ready"));
        if (!m_didLoadInitialContent) {
            m_didLoadInitialContent = true;
            mount();
        }
    }
    if (m_state) {
        m_state->setIsReady(true);
        m_state->setFailedToLoad(false);
        m_state->setLoadErrorMessage(std::nullopt);
    }
    if (m_pendingEditable) {
        const bool editable = *m_pendingEditable;
        m_pendingEditable.reset();
        setEditable(editable);
    }
    if (m_pendingFocus) {
        m_pendingFocus = false;
        focus();
    }
}

void WebRichTextEditorCoordinator::pageDidFail(const QString& message) {
    if (m_state) {
        m_state->setFailedToLoad(true);
        m_state->setLoadErrorMessage(message);
    }
}

// --- Operations ----------------------------------------------------------------------------

void WebRichTextEditorCoordinator::setEditable(bool editable) {
    if (!m_hasMounted) {
        m_pendingEditable = editable;
        return;
    }
    m_editable = editable;
    send(WebEditorScripts::setEditable(editable));
}

void WebRichTextEditorCoordinator::focus() {
    if (!m_hasMounted) {
        m_pendingFocus = true;
        return;
    }
    send(WebEditorScripts::focus());
}

void WebRichTextEditorCoordinator::exec(const QString& command) {
    if (m_hasMounted) {
        send(WebEditorScripts::exec(command));
    }
}

void WebRichTextEditorCoordinator::undo() {
    if (m_hasMounted) {
        send(WebEditorScripts::undo());
    }
}

void WebRichTextEditorCoordinator::redo() {
    if (m_hasMounted) {
        send(WebEditorScripts::redo());
    }
}

bool WebRichTextEditorCoordinator::applyLink(const QString& url, const QString& displayText,
                                             qint64 from, qint64 to) {
    const QString address = url.trimmed();
    const QUrl parsed(address, QUrl::StrictMode);
    if (address.isEmpty() || !parsed.isValid() || !isAllowedLink(QVariant(parsed))) {
        Log::warning(Editor, QStringLiteral("Web editor link refused"),
                     {{QStringLiteral("scheme"), linkScheme(QVariant(parsed))}});
        return false;
    }
    send(WebEditorScripts::applyLink(address, displayText, from, to));
    return true;
}

void WebRichTextEditorCoordinator::insertImage(const QString& src,
                                               const std::optional<QString>& alt) {
    send(WebEditorScripts::insertImage(src, alt));
}

void WebRichTextEditorCoordinator::insertHTMLAtSelection(const QString& html) {
    send(WebEditorScripts::insertHTMLAtSelection(html));
}

void WebRichTextEditorCoordinator::imageTrustResolved(const QString& nodeId,
                                                      const QString& dataURL) {
    send(WebEditorScripts::imageTrustResolved(nodeId, dataURL));
}

void WebRichTextEditorCoordinator::imageTrustFailed(const QString& nodeId, const QString& message) {
    send(WebEditorScripts::imageTrustFailed(nodeId, message));
}

// --- Messages ------------------------------------------------------------------------------

void WebRichTextEditorCoordinator::handleMessage(const QString& name, const QJsonValue& body) {
    using namespace WebEditorMessages;
    if (name == QLatin1String(ContentChanged)) {
        onContentChanged(body);
    } else if (name == QLatin1String(StateChanged)) {
        if (body.isObject() && m_state) {
            m_state->apply(body.toObject().toVariantMap());
        }
    } else if (name == QLatin1String(LinkRequested)) {
        if (auto request = linkRequested(body); request && m_state) {
            m_state->setPendingLinkRequest(WebEditorLinkRequest{QUuid::createUuid(), request->text,
                                                                request->from, request->to});
        }
    } else if (name == QLatin1String(PasteIntercept)) {
        QPointer<WebRichTextEditorCoordinator> self(this);
        spawn([self, body]() -> Task<void> {
            if (self) {
                co_await self->handlePasteIntercept(body);
            }
        });
    } else if (name == QLatin1String(CopyIntercept)) {
        handleCopyIntercept(body);
    } else if (name == QLatin1String(ImageTrust)) {
        handleImageTrust(body);
    } else if (name == QLatin1String(MountError)) {
        if (auto message = mountError(body)) {
            Log::error(Editor, QStringLiteral("Web editor mount error"),
                       {{QStringLiteral("message"), *message}});
        }
    } else if (name == QLatin1String(Mounted)) {
        if (m_state) {
            m_state->setIsLoadingContent(false);
        }
    }
}

void WebRichTextEditorCoordinator::onContentChanged(const QJsonValue& body) {
    const auto change = WebEditorMessages::contentChanged(body);
    if (!change) {
        return;
    }
    // The body is the plain form of what the page shows, read from its HTML as the RTF is; the
    // page's own text is only the fallback for an HTML the reader refuses.
    m_lastRead = PlainBody::readHTML(change->html);
    m_pageChanged = true;
    m_content.body =
        m_lastRead && !change->html.isEmpty() ? PlainText::of(*m_lastRead) : change->text;
    m_content.richBodyHTML =
        change->html.isEmpty() ? std::nullopt : std::optional<QString>(change->html);
    if (m_content.richBodyOriginal) {
        Log::info(Editor, QStringLiteral("richBodyOriginal cleared on first user edit"));
        m_content.richBodyOriginal.reset();
    }
    if (change->json) {
        const QJsonValue& json = *change->json;
        std::optional<QByteArray> data;
        if (json.isObject()) {
            data = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        } else if (json.isArray()) {
            data = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
        }
        m_content.richBodyJSON = data;
        m_lastAppliedJSON = data;
    }
    scheduleRegeneration(m_lastRead);
    if (m_editorState) {
        m_editorState->markDirty();
    }
    emit textChanged();
}

// --- RTF regeneration ----------------------------------------------------------------------

std::optional<RegeneratedBody>
WebRichTextEditorCoordinator::regenerate(const std::optional<AttributedText>& read) const {
    if (!m_c.codec || !read) {
        return std::nullopt;
    }
    return bodyFromText(*m_c.codec, *read);
}

void WebRichTextEditorCoordinator::applyRegenerated(const RegeneratedBody& body) {
    m_content.richBody = body.rtf;
    // The side-car always describes the body beside it: rewritten, or cleared.
    m_content.annotationsData = body.annotations;
    m_lastAppliedRTF = body.rtf;
    emit richBodyRegenerated();
}

void WebRichTextEditorCoordinator::scheduleRegeneration(const std::optional<AttributedText>& read) {
    cancelRegeneration();
    if (!m_c.scheduler) {
        return;
    }
    QPointer<WebRichTextEditorCoordinator> self(this);
    m_rtfDebounce = m_c.scheduler->postAfter(RtfDebounce, [self, read] {
        if (!self) {
            return;
        }
        self->m_rtfDebounce.reset();
        if (auto body = self->regenerate(read)) {
            self->applyRegenerated(*body);
        }
    });
}

void WebRichTextEditorCoordinator::cancelRegeneration() {
    if (m_rtfDebounce && m_c.scheduler) {
        m_c.scheduler->cancel(*m_rtfDebounce);
    }
    m_rtfDebounce.reset();
}

std::optional<RegeneratedBody> WebRichTextEditorCoordinator::flushPendingRTF() {
    cancelRegeneration();
    if (!m_pageChanged) {
        return std::nullopt;
    }
    auto body = regenerate(m_lastRead);
    if (body) {
        applyRegenerated(*body);
    }
    return body;
}

// --- Clipboard and images ------------------------------------------------------------------

qsizetype WebRichTextEditorCoordinator::pasteBytes(const QMimeData& data) {
    qsizetype bytes = 0;
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("text/")) || format.contains(QLatin1String("rtf")))
            bytes += data.data(format).size();
    }
    return bytes;
}

void WebRichTextEditorCoordinator::tellPasteOutcome(qsizetype length, bool formattingLost) const {
    if (!m_c.showImageRefusal)
        return;
    if (length > MaxPasteLength)
        m_c.showImageRefusal(QStringLiteral("Paste Shortened"),
                             QStringLiteral("Only the first %L1 characters of %L2 were pasted: "
                                            "that is as much as a template holds.")
                                 .arg(MaxPasteLength)
                                 .arg(length));
    if (formattingLost)
        m_c.showImageRefusal(QStringLiteral("Formatting Not Kept"),
                             QStringLiteral("Its formatting could not be read, so the text was "
                                            "pasted without it."));
}

QString WebRichTextEditorCoordinator::sanitizedHTML(const AttributedText& text) {
    const std::optional<AttributedText> clean = PasteSanitizationExtension::sanitize(text);
    if (!clean) {
        return {};
    }
    return HTMLSerializer::serialize(*clean, DocumentAnnotations::extract(*clean));
}

Task<void> WebRichTextEditorCoordinator::handlePasteIntercept(QJsonValue body) {
    const auto alive = m_alive;
    const WebEditorMessages::ClipboardText page = WebEditorMessages::pasteIntercept(body);
    const auto fetch = m_c.fetchImageDataURL;

    // 1. The system pasteboard, read by the program.
    std::unique_ptr<QMimeData> data = m_c.pasteboardData ? m_c.pasteboardData() : nullptr;
    if (data && m_c.scheduler && pasteBytes(*data) > kLargePasteBytes) {
        // Read, shortened and turned into the page's HTML on a worker: 20 MB of HTML take
        // seconds. Its remote images stay addresses, as the page would show them.
        std::shared_ptr<QMimeData> copy(std::move(data));
        if (!m_pasteReader)
            m_pasteReader =
                std::make_unique<SerialWorker>(QStringLiteral("web-paste"), *m_c.scheduler);
        auto convert = [copy, codec = m_c.codec] {
            const PasteboardReader::Result read = PasteboardReader::read(*copy, {}, codec);
            LargePaste out;
            if (read.text) {
                out.length = read.text->length();
                out.html = sanitizedHTML(capped(*read.text, read.source));
            }
            out.source = read.source;
            out.formattingLost = read.formattingLost;
            return out;
        };
        auto reading = m_pasteReader->run(convert);
        const LargePaste read = co_await reading;
        if (!*alive)
            co_return;
        if (!read.html.isEmpty()) {
            Log::info(Editor, QStringLiteral("Paste via PasteboardReader, off the main thread"),
                      {{QStringLiteral("sourceTag"), read.source},
                       {QStringLiteral("htmlBytes"), utf8Length(read.html)}});
            insertHTMLAtSelection(read.html);
            tellPasteOutcome(read.length, read.formattingLost);
            co_return;
        }
        data.reset();
    }
    if (data) {
        if (data->hasHtml()) {
            const QString html =
                co_await embedRemoteImagesIn(data->html(), fetch, MaxPastedRemoteImages);
            if (!*alive) {
                co_return;
            }
            // HTML the parser refused stays as it came: the reader refuses it too, and takes its
            // words.
            if (!html.isEmpty())
                data->setHtml(html);
        }
        const PasteboardReader::Result read = PasteboardReader::read(*data, {}, m_c.codec);
        if (read.text) {
            const QString html = sanitizedHTML(capped(*read.text, read.source));
            if (!html.isEmpty()) {
                Log::info(Editor, QStringLiteral("Paste via the clipboard reader"),
                          {{QStringLiteral("sourceTag"), read.source},
                           {QStringLiteral("htmlBytes"), utf8Length(html)}});
                insertHTMLAtSelection(html);
                tellPasteOutcome(read.text->length(), read.formattingLost);
                co_return;
            }
            Log::warning(Editor,
                         QStringLiteral("The clipboard reader returned content but HTMLSerializer "
                                        "was empty"),
                         {{QStringLiteral("sourceTag"), read.source}});
        } else if (const auto refusal = refusedImage(*data)) {
            // Only an image the editor cannot take: the user hears why, the page gets nothing.
            Log::warning(Editor, QStringLiteral("Pasted image refused"),
                         {{QStringLiteral("reason"), *refusal}});
            if (m_c.showImageRefusal)
                m_c.showImageRefusal(QStringLiteral("Cannot Insert Image"), *refusal);
            co_return;
        }
    }

    // 2. The page's clipboard HTML, read and sanitised the same way.
    if (!page.html.isEmpty()) {
        const QString embedded =
            co_await embedRemoteImagesIn(page.html, fetch, MaxPastedRemoteImages);
        if (!*alive) {
            co_return;
        }
        if (auto text = HTMLTreeConverter::convert(embedded)) {
            const QString html = sanitizedHTML(capped(*text, QStringLiteral("page html")));
            if (!html.isEmpty()) {
                Log::info(Editor, QStringLiteral("Paste via JS clipboard HTML"),
                          {{QStringLiteral("bytes"), utf8Length(page.html)}});
                insertHTMLAtSelection(html);
                co_return;
            }
        }
    }

    // 3. The page's plain text.
    if (!page.text.isEmpty()) {
        const QString html = plainTextToPasteHTML(
            capped(AttributedText(page.text), QStringLiteral("page text")).string());
        if (!html.isEmpty()) {
            Log::info(Editor, QStringLiteral("Paste via JS clipboard plain text"),
                      {{QStringLiteral("chars"), QString::number(page.text.size())}});
            insertHTMLAtSelection(html);
            co_return;
        }
    }
    Log::warning(Editor, QStringLiteral("Paste intercept: no usable content found"));
}

void WebRichTextEditorCoordinator::handleCopyIntercept(const QJsonValue& body) {
    const auto copy = WebEditorMessages::copyIntercept(body);
    if (!copy) {
        return;
    }
    if (!m_c.copyEditorContent) {
        Log::warning(Editor,
                     QStringLiteral("copyIntercept fired without an injected PasteService — "
                                    "dropping"));
        return;
    }
    if (copy->html.isEmpty() && copy->text.isEmpty()) {
        return;
    }
    // The plain flavour is the plain form of the copied HTML, as the stored body is.
    const std::optional<QString> plain =
        copy->html.isEmpty() ? std::nullopt : PlainBody::ofHTML(copy->html);
    m_c.copyEditorContent(copy->html, plain.value_or(copy->text));
}

void WebRichTextEditorCoordinator::handleImageTrust(const QJsonValue& body) {
    const auto request = WebEditorMessages::imageTrust(body);
    if (!request) {
        Log::warning(Editor, QStringLiteral("imageTrust: invalid payload"));
        return;
    }
    Log::info(Editor, QStringLiteral("imageTrust requested"),
              {{QStringLiteral("nodeId"), request->nodeId}});
    QPointer<WebRichTextEditorCoordinator> self(this);
    const auto fetch = m_c.fetchImageDataURL;
    spawn([self, fetch, nodeId = request->nodeId, src = request->src]() -> Task<void> {
        QString dataURL;
        QString message;
        QString kind;
        try {
            if (!fetch) {
                throw Error(QStringLiteral("WebEditor"), 0, QString());
            }
            dataURL = co_await fetch(src);
        } catch (const Error& error) {
            message = error.userMessage();
            kind = error.domain();
        } catch (const std::exception& error) {
            kind = QString::fromUtf8(typeid(error).name());
        }
        if (!dataURL.isEmpty()) {
            if (self) {
                self->imageTrustResolved(nodeId, dataURL);
            }
            Log::info(Editor, QStringLiteral("imageTrust resolved"),
                      {{QStringLiteral("nodeId"), nodeId},
                       {QStringLiteral("bytes"), utf8Length(dataURL)}});
            co_return;
        }
        if (message.isEmpty()) {
            message = QStringLiteral("Couldn't load image.");
        }
        if (self) {
            self->imageTrustFailed(nodeId, message);
        }
        Log::warning(Editor, QStringLiteral("imageTrust failed"),
                     {{QStringLiteral("nodeId"), nodeId}, {QStringLiteral("kind"), kind}});
    });
}

} // namespace penwick
