#include "emap/GoogleMapViewFactory.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>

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

QLabel* CreateMapNoticeLabel(QWidget* parent, const QString& notice)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(notice);
    // The client area around the views is dark, and a label would paint the standard (dark)
    // text straight onto it: the notice brings its own standard text and window colours.
    const QPalette standard = QGuiApplication::palette();
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, standard.color(QPalette::Window));
    palette.setColor(QPalette::WindowText, standard.color(QPalette::WindowText));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

QWidget* CreateMapNoticeView(QWidget* parent, const QString& notice)
{
    QLabel* label = CreateMapNoticeLabel(parent, notice);
    label->setObjectName(QString::fromLatin1(kGoogleMapViewName));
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
