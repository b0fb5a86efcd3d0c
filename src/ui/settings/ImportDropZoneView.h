#pragma once

#include "templates/ImportDropZoneState.h"

#include <QFrame>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace penwick {

// The settings' strip for a TextExpander export: a file dropped on it, or picked with Browse,
// is imported by the importer it was given, and the strip shows "Importing…", then the outcome
// with a Done button until Done is pressed or 5 seconds pass. The behaviour is the state's; the
// strip shows it and hands it the drops and the picked file.
class ImportDropZoneView final : public QFrame {
    Q_OBJECT
public:
    // Asks the user for the export to import; the path, or empty when cancelled. By default a
    // file dialog over the strip.
    using FileChooser = std::function<void(QWidget* parent, std::function<void(QString)> chosen)>;

    ImportDropZoneView(ImportDropZoneState::Importer importer, Scheduler& scheduler,
                       QWidget* parent = nullptr);

    ImportDropZoneState& state() { return m_state; }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void browse();
    void refresh();
    QColor phaseColour() const;

    ImportDropZoneState m_state;
    FileChooser m_chooseFile;
    QLabel* m_status = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace penwick
