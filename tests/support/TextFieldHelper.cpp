// A small program with one text field, started by the cross-application tests as "the other
// application". It takes commands on stdin, one a line, and answers on stdout, one line each:
//   text            -> "text <plain text, newlines as \n>"
//   html            -> "html <1 when the text holds bold, italic or a link, else 0>"
//   formats         -> "formats <bold words>|<link targets>|<list items>", each joined by ","
//   set <text>      -> "ok": replaces the text
//   select <a> <b>  -> "ok": selects characters [a, b), and puts them on PRIMARY (with their
//                      formatting) as a selection made with the mouse or keys does
//   caret <n>       -> "ok": puts the caret at n, nothing selected, and gives PRIMARY up
//   copy <text>     -> "ok": puts <text> on the clipboard as plain text
//   copyimage <text> -> "ok": puts <text> and a small PNG image on the clipboard
//   clipboard       -> "clipboard <formats joined by ,>|<plain text, newlines as \n>"
//   primary         -> "primary <plain text of the PRIMARY selection>"
//   copyprimary <text> -> "ok": puts <text> on PRIMARY, as selecting it would
//   owns            -> "owns <1 or 0>": whether this program believes it holds the clipboard
//   focus           -> "ok": raises and focuses the window
//   cursor          -> "cursor <x> <y> <h>": the caret rectangle's left, top, height on screen
//   quit
// At start it prints "ready <window id>". --line uses a one-line field instead of rich text,
// --plain a field that takes plain text only, as plain editors and chat fields do.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <cstdio>
#include <unistd.h>

namespace {

void answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("penwick-text-field-helper"));
    const bool line = app.arguments().contains(QStringLiteral("--line"));
    const bool plain = app.arguments().contains(QStringLiteral("--plain"));
    QLineEdit* lineEdit = nullptr;
    QTextEdit* textEdit = nullptr;
    QWidget* field = nullptr;
    if (line) {
        lineEdit = new QLineEdit;
        field = lineEdit;
    } else {
        textEdit = new QTextEdit;
        textEdit->setAcceptRichText(!plain);
        field = textEdit;
    }
    field->setWindowTitle(QStringLiteral("Text field helper"));
    field->resize(420, line ? 40 : 160);
    field->move(100, 100);
    // No focus request here: Qt holds one back for a window that is not mapped yet and sends it
    // whenever this program sees the window show, which can be after a test has brought another
    // window forward. The window manager focuses a new window; tests bring it forward themselves.
    field->show();
    field->setFocus();

    auto plainText = [&] { return line ? lineEdit->text() : textEdit->toPlainText(); };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        buffer.append(chunk, n);
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QString command = QString::fromUtf8(buffer.left(end));
            buffer.remove(0, end + 1);
            const QString verb = command.section(QLatin1Char(' '), 0, 0);
            const QString rest = command.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("text")) {
                answer(QStringLiteral("text ") + plainText().replace(QLatin1Char('\n'), "\\n"));
            } else if (verb == QLatin1String("html")) {
                const QString html = line ? QString() : textEdit->toHtml();
                const bool rich = html.contains(QLatin1String("font-weight:700")) ||
                                  html.contains(QLatin1String("font-style:italic")) ||
                                  html.contains(QLatin1String("<a href"));
                answer(QStringLiteral("html ") + (rich ? "1" : "0"));
            } else if (verb == QLatin1String("formats")) {
                QStringList bold, links, items;
                for (QTextBlock block = textEdit->document()->begin(); !line && block.isValid();
                     block = block.next()) {
                    if (block.textList())
                        items.append(block.text());
                    for (auto it = block.begin(); !it.atEnd(); ++it) {
                        const QTextFragment fragment = it.fragment();
                        if (fragment.charFormat().fontWeight() >= QFont::Bold)
                            bold.append(fragment.text().trimmed());
                        if (fragment.charFormat().isAnchor())
                            links.append(fragment.charFormat().anchorHref());
                    }
                }
                answer(QStringLiteral("formats ") + bold.join(',') + '|' + links.join(',') + '|' +
                       items.join(','));
            } else if (verb == QLatin1String("set")) {
                line ? lineEdit->setText(rest) : textEdit->setPlainText(rest);
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("select") || verb == QLatin1String("caret")) {
                const int a = rest.section(QLatin1Char(' '), 0, 0).toInt();
                const int b = verb == QLatin1String("caret")
                                  ? a
                                  : rest.section(QLatin1Char(' '), 1, 1).toInt();
                auto* selected = new QMimeData;
                if (line) {
                    lineEdit->setCursorPosition(a);
                    if (b != a)
                        lineEdit->setSelection(a, b - a);
                    selected->setText(lineEdit->selectedText());
                } else {
                    QTextCursor cursor(textEdit->document());
                    cursor.setPosition(a);
                    cursor.setPosition(b, QTextCursor::KeepAnchor);
                    textEdit->setTextCursor(cursor);
                    const QTextDocumentFragment fragment = cursor.selection();
                    selected->setText(fragment.toPlainText());
                    if (!plain)
                        selected->setHtml(fragment.toHtml());
                }
                // A selection set from here is the user's as far as the desktop knows: its text
                // is on PRIMARY. An empty one gives PRIMARY up.
                if (selected->text().isEmpty()) {
                    delete selected;
                    if (QApplication::clipboard()->ownsSelection())
                        QApplication::clipboard()->clear(QClipboard::Selection);
                } else {
                    QApplication::clipboard()->setMimeData(selected, QClipboard::Selection);
                }
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("copy")) {
                QApplication::clipboard()->setText(rest);
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("copyimage")) {
                QImage image(3, 2, QImage::Format_RGB32);
                image.fill(Qt::green);
                auto* data = new QMimeData;
                data->setText(rest);
                data->setImageData(image);
                QApplication::clipboard()->setMimeData(data);
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("clipboard")) {
                const QMimeData* data = QApplication::clipboard()->mimeData();
                const QStringList formats = data ? data->formats() : QStringList();
                // One line however many the text holds, as "text" does.
                answer(QStringLiteral("clipboard ") + formats.join(QLatin1Char(',')) + '|' +
                       (data ? data->text() : QString()).replace(QLatin1Char('\n'), "\\n"));
            } else if (verb == QLatin1String("copyprimary")) {
                QApplication::clipboard()->setText(rest, QClipboard::Selection);
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("owns")) {
                answer(QStringLiteral("owns ") +
                       (QApplication::clipboard()->ownsClipboard() ? "1" : "0"));
            } else if (verb == QLatin1String("primary")) {
                answer(QStringLiteral("primary ") +
                       QApplication::clipboard()->text(QClipboard::Selection));
            } else if (verb == QLatin1String("focus")) {
                field->raise();
                field->activateWindow();
                field->setFocus();
                answer(QStringLiteral("ok"));
            } else if (verb == QLatin1String("cursor")) {
                const QRect rect = line ? lineEdit->inputMethodQuery(Qt::ImCursorRectangle).toRect()
                                        : textEdit->cursorRect();
                const QPoint topLeft =
                    (line ? static_cast<QWidget*>(lineEdit) : textEdit->viewport())
                        ->mapToGlobal(rect.topLeft());
                answer(QStringLiteral("cursor %1 %2 %3")
                           .arg(topLeft.x())
                           .arg(topLeft.y())
                           .arg(rect.height()));
            } else if (verb == QLatin1String("quit")) {
                QApplication::quit();
            } else {
                answer(QStringLiteral("unknown"));
            }
        }
    });
    answer(QStringLiteral("ready %1").arg(field->winId()));
    return app.exec();
}
