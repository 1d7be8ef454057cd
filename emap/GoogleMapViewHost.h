#pragma once

#include "emap/MapPageDocument.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vyra {

// What the geographic map view asks of the program: the frame implements it (it hands a loaded
// page to the document and a page record to its record decoder); tests record the calls.
// UI thread only.
class IGoogleMapViewHost {
public:
    virtual ~IGoogleMapViewHost() = default;
    // Each time a page completed loading and declared its functions.
    virtual void OnGoogleMapPageLoaded(const QString& url, std::shared_ptr<IMapPageDocument> page)
        = 0;
    // A 788-byte record the page packed (see EMapRecord.h).
    virtual void OnMapPageRecord(const QByteArray& record) = 0;
};

} // namespace vyra
