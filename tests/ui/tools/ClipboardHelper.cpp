// "Another X client" for the AI tools' journeys: it puts rich text on the clipboard and reads
// back what the program copied. Commands on stdin, one a line, one answer line each:
//   sethtml <html>  -> "ok": the clipboard holds <html> as text/html and its text as text/plain
//   read            -> "read <formats joined by ,>|<text/html on one line>|<text/plain, \n kept>"
//   quit
// At start it prints "ready".
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextDocumentFragment>

#include <cstdio>
#include <unistd.h>

namespace {

void answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString oneLine(QString text) {
    return text.replace(u'\n', QStringLiteral("\\n"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).chopped(1);
        if (line.startsWith(QStringLiteral("sethtml "))) {
            const QString html = line.mid(8);
            auto* data = new QMimeData;
            data->setHtml(html);
            data->setText(QTextDocumentFragment::fromHtml(html).toPlainText());
            QApplication::clipboard()->setMimeData(data);
            answer(QStringLiteral("ok"));
        } else if (line == QStringLiteral("read")) {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            answer(QStringLiteral("read %1|%2|%3")
                       .arg(data ? data->formats().join(u',') : QString(),
                            data ? oneLine(data->html()) : QString(),
                            data ? oneLine(data->text()) : QString()));
        } else if (line == QStringLiteral("quit")) {
            app.quit();
        }
    });
    answer(QStringLiteral("ready"));
    return app.exec();
}
