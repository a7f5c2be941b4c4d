// PanelHost: the advertisement panel's control in the dialog, which loads the browser engine's library once it is needed.
#pragma once

#include <QString>
#include <QWidget>

#include "web/LazyStart.h"

class QPaintEvent;

// The advertisement panel's control as the dialog holds it: a white place
// that, once it has been painted and told to navigate, loads the browser
// engine's library (web/WebPanelModule.h) and shows the engine's panel
// (a WebPanel) inside, which it tells what it was told. When the library
// cannot be loaded, the place stays white and stderr says why, once.
class PanelHost : public QWidget {
    Q_OBJECT

public:
    explicit PanelHost(QWidget* parent = nullptr);

    Q_INVOKABLE void setSilent(bool silent);
    Q_INVOKABLE void navigate(const QString& url);

    // The engine's panel, or null while it has not been made.
    QWidget* panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();

    QWidget* m_panel = nullptr;
    bool m_silent = false;
    LazyStart<QString> m_lazyStart{this, [this] { start(); }};
};
