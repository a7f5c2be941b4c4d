// DialogWindow: the Qt window of a running CDialog, which holds its controls and turns Qt's events into its commands.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "platform/DialogFont.h"
#include "platform/Menu.h"

class CDialog;

// The Qt window of a running CDialog: it holds the controls made from the
// template and turns Qt's events into the dialog's commands.
class DialogWindow : public QDialog {
    Q_OBJECT

public:
    DialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags, bool hasSystemMenu);
    ~DialogWindow() override;

    // Adds a control made from the template; controls come in template order.
    void addItem(int id, QWidget* control);
    QWidget* item(int id) const;
    std::vector<std::pair<int, QWidget*>> items() const;

    void setBaseUnits(BaseUnits units) { m_baseUnits = units; }
    BaseUnits baseUnits() const { return m_baseUnits; }

    CMenu* systemMenu() { return m_systemMenu.get(); }
    void focusFirstTabStop();

    // Whether files dropped on the window reach the dialog (WM_DROPFILES).
    void setAcceptFiles(bool accept);

public slots:
    // Escape, as the command IDCANCEL.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The controls' focus changes and the drops on them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QObject* control) const;
    // Takes a drag of local files over `target` at `pos` (in its
    // coordinates); a drop is handed to the dialog. False for any other drag.
    bool takeFileDrag(QWidget* target, QDropEvent* event);

    CDialog& m_owner;
    std::vector<std::pair<int, QPointer<QWidget>>> m_items;
    BaseUnits m_baseUnits;
    std::unique_ptr<CMenu> m_systemMenu;
    bool m_acceptFiles = false;
};
