// RecordingPanel: a stand-in for the browser control that records what it is told.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Stands in for the browser control and records what it is told, in order.
class RecordingPanel : public QWidget {
    Q_OBJECT

public:
    explicit RecordingPanel(QWidget* parent, QStringList& log) : QWidget(parent), m_log(log) {}

    Q_INVOKABLE void setSilent(bool silent) { m_log << QStringLiteral("silent:%1").arg(silent ? "true" : "false"); }
    Q_INVOKABLE void navigate(const QString& url) { m_log << QStringLiteral("navigate:") + url; }

private:
    QStringList& m_log;
};
