#pragma once

#include "ui/learn/LearnOverlayView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace penwick::test {

// A stand-in for the main window: a sidebar with a Learn row and a content area. Learn mounts
// its overlay over the content exactly as the shell does: one overlay per visit, made on the
// Learn row's click, deleted when it asks to be dismissed.
class LearnTestWindow final : public QWidget {
public:
    explicit LearnTestWindow(LearnDependencies dependencies)
        : m_dependencies(std::move(dependencies)) {
        setObjectName(QStringLiteral("learn_test_window"));
        resize(1200, 800);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* sidebar = new QWidget(this);
        sidebar->setFixedWidth(200);
        auto* items = new QVBoxLayout(sidebar);
        m_learnRow = new QPushButton(QStringLiteral("Learn"), sidebar);
        m_learnRow->setObjectName(QStringLiteral("sidebar_learn"));
        items->addWidget(m_learnRow);
        items->addStretch(1);
        row->addWidget(sidebar);
        m_content = new QWidget(this);
        auto* contentColumn = new QVBoxLayout(m_content);
        contentColumn->addWidget(new QLabel(QStringLiteral("Templates"), m_content));
        row->addWidget(m_content, 1);
        QObject::connect(m_learnRow, &QPushButton::clicked, this, [this] { showLearn(); });
    }

    void showLearn() {
        if (m_overlay) {
            return;
        }
        m_overlay = new LearnOverlayView(
            m_dependencies,
            [this] {
                if (m_overlay) {
                    m_overlay->deleteLater();
                }
            },
            this);
        // Over the whole window, as the shell layers it over its content view.
        m_overlay->setGeometry(rect());
        m_overlay->show();
    }

    LearnOverlayView* overlay() const { return m_overlay; }
    QPushButton* learnRow() const { return m_learnRow; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_overlay) {
            m_overlay->setGeometry(rect());
        }
    }

private:
    LearnDependencies m_dependencies;
    QPushButton* m_learnRow = nullptr;
    QWidget* m_content = nullptr;
    QPointer<LearnOverlayView> m_overlay;
};

} // namespace penwick::test
