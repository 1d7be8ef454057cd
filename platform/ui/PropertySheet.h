#pragma once

// A property sheet: pages chosen from a task panel on the left (one group, one link per page)
// and shown in a stack, with exactly two buttons, OK and Cancel. A page may refuse to be left
// (its input is not valid): the sheet then stays on it, link and focus included. OK asks the
// current page the same, then applies every page that was shown, in page order, and closes.
// Cancel (or closing the window) applies nothing and tells every shown page.
//
// Control ids as object names: the navigator 1000, OK "1", Cancel "2", links by page index.
// UI thread only.

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <vector>

class QStackedWidget;
class QPushButton;

namespace vyra {

class TaskPanel;

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(QWidget* parent = nullptr);

    // Asked before another page is shown and before OK; false keeps this page (the page says
    // why itself, for example with a message box).
    virtual bool canLeave() { return true; }
    // OK: the page stores its values.
    virtual void apply() { }
    // Cancel: the page drops what it changed.
    virtual void cancel() { }
};

class PropertySheet : public QDialog {
    Q_OBJECT
public:
    // groupId and groupCaption name the navigator's one group.
    PropertySheet(const QString& caption, int groupId, const QString& groupCaption,
        const QString& okText, const QString& cancelText, QWidget* parent = nullptr);
    ~PropertySheet() override;

    // The sheet owns the page. Returns its index; the first page added becomes current.
    int AddPage(PropertyPage* page, const QString& title, const QIcon& icon = {});
    int PageCount() const { return int(m_pages.size()); }
    PropertyPage* Page(int index) const;
    int ActiveIndex() const { return m_active; }
    // Shows the page at index; false when the current page refuses to be left or the index is
    // unknown.
    bool SetActivePage(int index);

    TaskPanel* Navigator() const { return m_navigator; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

private:
    // Marks the link of the page at index as the current one, focusing it when asked.
    void MarkLink(int index, bool focus);

    TaskPanel* m_navigator;
    QStackedWidget* m_stack;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    int m_groupId;
    int m_active = -1;
    std::vector<QPointer<PropertyPage>> m_pages;
    std::vector<bool> m_shown;
};

} // namespace vyra
