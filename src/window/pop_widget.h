#pragma once

#include "engine/view.h"

#include <QPointer>
#include <QWidget>

// A frameless dialog showing one page in a view of its own. Activating it
// makes its view the target of page queries.
class PopWidget : public QWidget {
    Q_OBJECT
public:
    PopWidget(const QString& url, int width, int height, engine::ViewFactory* views, QWidget* parent);
    ~PopWidget() override;

    QString url() const { return m_url; }
    engine::View* view() const { return m_view; }

signals:
    void activated(PopWidget* popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_url;
    QPointer<engine::View> m_view;
};
