#pragma once
// The geographic map view's host of the tests: it keeps the loaded pages and the records the
// pages packed, in arrival order.

#include "emap/GoogleMapViewHost.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace vyra::test {

class RecordingGoogleMapViewHost : public IGoogleMapViewHost {
public:
    QStringList loadedUrls;
    std::shared_ptr<IMapPageDocument> last; // the page loaded last
    QList<QByteArray> records;

    void OnGoogleMapPageLoaded(const QString& url, std::shared_ptr<IMapPageDocument> page) override
    {
        loadedUrls << url;
        last = std::move(page);
    }
    void OnMapPageRecord(const QByteArray& record) override { records << record; }
};

} // namespace vyra::test
