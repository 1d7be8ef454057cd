#pragma once
// Receives the addresses a window asks the desktop to open (QDesktopServices::setUrlHandler).

#include <QList>
#include <QObject>
#include <QUrl>

class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};
