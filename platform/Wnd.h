// CWnd: a window of ours, a dialog or one of its controls, bound to its Qt widget while the dialog exists.
#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/Icon.h"

// A window of ours: a dialog or one of its controls. It is bound to its Qt
// widget while the dialog exists; with no widget every operation does nothing
// and every text reads empty.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeWidget() const { return m_widget.data(); }
    void Attach(QWidget* widget);
    void Detach();

    // The window text in code-page 936 bytes, up to a NUL if it holds one.
    // Throws UnrepresentableTextError when the text holds a character that the
    // code page cannot hold.
    void GetWindowText(std::string& text) const;

    // The window text as a file name: bytes as the file system spells them, so
    // that any name the file system holds can be typed or chosen.
    void GetWindowTextAsFileName(std::string& path) const;
    void SetWindowTextFromFileName(const std::string& path);

    // Both sizes come from the one icon; `bigIcon` only says which one is meant.
    void SetIcon(HICON icon, bool bigIcon);

protected:
    QString windowText() const;
    void setWindowText(const QString& text);

private:
    QPointer<QWidget> m_widget;
    HICON m_bigIcon;
    HICON m_smallIcon;
};
