#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vyra {

// One loaded map page as the document's page host sees it: the functions it declared when it
// became ready, and a way to run one of them with text arguments. The page gets the call as
// data (a name and a list of texts); nothing is ever turned into script text. The engine's page
// implements it; tests use a fake. UI thread only.
class IMapPageDocument {
public:
    virtual ~IMapPageDocument() = default;
    // False for a loaded document that is not our map page (nothing to script).
    virtual bool IsHtmlDocument() const = 0;
    // The page is still there to take calls.
    virtual bool HasScript() const = 0;
    // The page declared a function of that name.
    virtual bool DeclaresFunction(const QString& name) const = 0;
    // Runs the function with the texts as its arguments, in order, and hands back what it
    // returned (null when nothing). False when the page cannot take the call, does not answer
    // it, or the function raised an error.
    virtual bool CallFunction(const QString& name, const QStringList& args, QVariant* result) = 0;
};

} // namespace vyra
