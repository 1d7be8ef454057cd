#include "emap/GoogleMapViewFactory.h"

#include <QLabel>

namespace vyra {

namespace {

GoogleMapViewFactory& Factory()
{
    static GoogleMapViewFactory factory;
    return factory;
}

} // namespace

void SetGoogleMapViewFactory(GoogleMapViewFactory factory)
{
    Factory() = std::move(factory);
}

bool HasGoogleMapViewFactory()
{
    return bool(Factory());
}

QWidget* CreateMapNoticeView(QWidget* parent, const QString& notice)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(kGoogleMapViewName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(notice);
    return label;
}

QWidget* CreateGoogleMapView(QWidget* parent, IGoogleMapViewHost* host)
{
    if (Factory())
        return Factory()(parent, host);
    return CreateMapNoticeView(
        parent, QStringLiteral("The geographic map is not available in this build."));
}

} // namespace vyra
