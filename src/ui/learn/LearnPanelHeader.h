#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace penwick {

// The centred title block with a divider under it that heads the lesson grid ("Learn Penwick"
// and its subtitle) and the lesson player (the lesson's title alone). Texts are shown verbatim.
class LearnPanelHeader final : public QWidget {
    Q_OBJECT
public:
    LearnPanelHeader(const QString& title, const std::optional<QString>& subtitle,
                     QWidget* parent = nullptr);
    QString title() const;

private:
    QLabel* m_title = nullptr;
};

} // namespace penwick
