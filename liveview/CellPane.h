#pragma once

// Base of the panes a grid shows: one numbered cell. The live-view cell derives from it; without
// a device it paints its number on a dark background.

#include <QString>
#include <QWidget>

class CCellPane : public QWidget {
    Q_OBJECT
public:
    explicit CCellPane(QWidget* parent = nullptr);

    int GetCellIndex() const { return m_nCellIndex; }
    virtual void SetCellIndex(int index);
    // Shows a device in this cell.
    virtual void AssignDevice(const QString& deviceKey, bool flag);
    // Called once when the grid is first shown.
    virtual void OnInitialUpdate() { }

    const QString& AssignedDevice() const { return m_strAssigned; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nCellIndex = -1;
    QString m_strAssigned;
};
