#pragma once

// The about box: product name, version, a rights notice naming the holder and, for the
// brands whose makers publish them, labelled links to the product and support pages. Its
// texts follow a change of the interface language. Controls carry their ids as object names.
//
// UI thread only.

#include "mainframe/IDialog.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

class IIDialog;

namespace vyra {

class CAboutDlg : public QDialog, public IDialog {
    Q_OBJECT
public:
    enum {
        IDC_PRODUCT = 1127,
        IDC_VERSION = 1128,
        IDC_RIGHTS = 1126,
        IDC_PRODUCT_LABEL = 1130,
        IDC_SUPPORT_LABEL = 1131,
        IDC_PRODUCT_LINK = 1134,
        IDC_SUPPORT_LINK = 1135,
    };

    // registry: where the box registers itself while it exists (may be null).
    explicit CAboutDlg(IIDialog* registry, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    void ReloadString() override;

    // "ver. C" and the product version (the prefix only once), a blank, the special-build text.
    static QString VersionText(const QString& productVersion, const QString& specialBuild);
    // Whether the brand's maker publishes product and support pages.
    static bool IsKnownBrand(const QString& brand);
    // Opens a link text, but only as an http or https URL with a host; false (nothing opened)
    // for anything else.
    static bool OpenLink(const QString& text);
    // Where links go (tests record them); an empty function restores the desktop's browser.
    static void SetUrlOpener(std::function<void(const QUrl&)> opener);

private:
    void SetRow(QLabel* label, QLabel* link, int labelId, int linkId);

    IIDialog* m_registry;
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_rights;
    QLabel* m_productLabel;
    QLabel* m_supportLabel;
    QLabel* m_productLink;
    QLabel* m_supportLink;
    QPushButton* m_ok;
};

} // namespace vyra
