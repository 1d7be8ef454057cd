#pragma once

// The form that adds one device by hand: an NVR of the second family ("Add NVR") or a camera
// ("Add Camera": one of the maker's, or any ONVIF camera, chosen by the brand list). OK checks that
// no field is empty, creates the device, connects it on a worker thread under the busy box (a
// camera is then asked for its MAC and streams) and, when the device connected, hands it to the
// device tab; otherwise the device is removed again and the operator is told why. The device tab
// owns one instance and only shows and hides it.
//
// UI thread only.

#include <QDialog>

class CDeviceDlg;
class CDeviceManager;
class QComboBox;
class QLabel;
class QLineEdit;

class CAddNVRDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 312;
    enum Field { Name, Address, Port, Username, Password, FieldCount };

    CAddNVRDlg(CDeviceDlg* owner, QWidget* parent);

    // 0 NVR, 1 camera. The brand choice is shown in camera mode only.
    void SetMode(int mode);
    int Mode() const { return m_nMode; }
    void SetNameLabel(const QString& text);
    void LoadTexts();
    void ReloadString();
    // "[label] " per empty field, in field order; empty when every field holds text.
    QString GetBlankFields() const;
    QLineEdit* Edit(int field) const { return m_edits[field]; }
    // Camera mode: "Mollavex" (the maker's camera) or "ONVIF" (any ONVIF camera, connected by
    // the engine's ONVIF plugin; its streams come from the camera's media profiles). Empty in
    // NVR mode.
    QString Brand() const;

    // The message for a refused connection: "Invalid url", "Invalid Username and Password!",
    // "[name] " followed by the connection-limit text, or what the network said (the address
    // was not found, the connection was refused, no answer in time); empty for other codes.
    static QString RefusalText(int code, const QString& name);
    // What the add operation tells for a refused connection: the refusal text where there is
    // one, else a text for a device of the wrong kind (by mode) or one that names the code.
    QString AddFailureText(int code, const QString& name) const;
    // The site list already holds a device at this address and port.
    bool IsAlreadyListed(const QString& address, const QString& port) const;
    // The same for any way of adding or modifying a device: one device per address and port
    // (null: none). The device with the ID `except` (the one being modified) is not counted.
    static bool IsListed(const CDeviceManager* devices, const QString& address,
        const QString& port, const QString& except = QString());

    // OK: the add operation.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowBrand();

    CDeviceDlg* m_owner;
    int m_nMode = 0;
    QLabel* m_labels[FieldCount + 1] {};
    QLineEdit* m_edits[FieldCount] {};
    QComboBox* m_brand = nullptr;
};
