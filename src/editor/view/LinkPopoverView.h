#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace penwick {

class LinkPopoverModel;

// The link editor: a small popup with the target field (validated as it is typed, its error
// under it), the display-text field, and Cancel and Insert. It takes the keyboard while it
// shows, as a popup does, and hands everything to its model: Return in either field and Insert
// submit; Escape, the close button and Cancel dismiss. A click outside closes
// the popup without a word to the model, as any popup closes.
class LinkPopoverView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PopoverWidth = 280;

    explicit LinkPopoverView(LinkPopoverModel& model, QWidget* parent = nullptr);

    // Shows the popup below `anchor` (screen coordinates) with the target field focused.
    void showAt(const QRectF& anchor);

    QLineEdit* urlField() const { return m_url; }
    QLineEdit* displayField() const { return m_display; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* errorLabel() const { return m_error; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncFromModel();
    void followFocus();

    QPointer<LinkPopoverModel> m_model;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_display = nullptr;
    QWidget* m_urlBox = nullptr;
    QWidget* m_displayBox = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_cancel = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace penwick
