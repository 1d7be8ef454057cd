#pragma once

// Edits the name, address, port, user name and password of a device of the site list. The
// device tab fills it with the selected device's values and shows it; OK hands the values with
// the device key to the tab's modify worker, Cancel gives the frame back and lets the device
// reconnect by itself again. The tab owns one instance and only shows and hides it.
//
// UI thread only.

#include <QDialog>

class CDeviceDlg;
class QLabel;
class QLineEdit;

class CModifyNVRDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 313;
    enum Field { Name, Address, Port, Username, Password, FieldCount };

    CModifyNVRDlg(CDeviceDlg* owner, QWidget* parent);

    void SetValues(const QString& key, const QString& name, const QString& address,
        const QString& port, const QString& username, const QString& password,
        const QString& nameLabel);
    // The key of the device the dialog modifies.
    const QString& Key() const { return m_key; }
    void LoadTexts();
    void ReloadString();
    QLineEdit* Edit(int field) const { return m_edits[field]; }
    QLabel* Label(int field) const { return m_labels[field]; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CDeviceDlg* m_owner;
    QLabel* m_labels[FieldCount] {};
    QLineEdit* m_edits[FieldCount] {};
    QString m_values[FieldCount];
    QString m_key;
    QString m_nameLabel;
};
