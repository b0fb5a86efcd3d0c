#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace penwick {

class StyleCollectionFlow;

// The layer a sample collection lays over the main window: a dark backdrop with the collection's
// introduction ("Style Sample Collection", what to do in the floating panel) and its one way out,
// Cancel, also on Escape. While the panel asks whether to drop the captured samples, the layer
// asks too. It follows its host's size and shows while the flow says so.
class StyleCollectionLayer final : public QWidget {
    Q_OBJECT
public:
    StyleCollectionLayer(StyleCollectionFlow& flow, QWidget* host);
    ~StyleCollectionLayer() override;

    QPushButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitBody();

    StyleCollectionFlow& m_flow;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_discard = nullptr;
    QWidget* m_question = nullptr;
    QMetaObject::Connection m_confirmation;
};

} // namespace penwick
