#pragma once
// The XML form of the event configuration store (root "VYRA_SERVER", CRLF line ends). The
// writer asks every stored object for its XML form; the reader makes each object by its type
// GUID and stores it. User-interface thread (the reader stores into g_eventConfig).

#include <QString>

#include <memory>

namespace vyra {

class CEventType;
class IEnXMLDOMElement;

// Refused by the reader: longer texts and documents with more elements.
inline constexpr qsizetype kEventConfigXmlMaxChars = 1024 * 1024;
inline constexpr int kEventConfigXmlMaxElements = 10000;

// The whole store as text, under g_eventConfigLock.
QString EventConfigToXml();
// False for an empty text; otherwise true exactly when ParseEventConfigXml succeeds.
bool LoadEventConfigXml(const QString& text);
// Parses the text and stores its alarms, event types, profiles and dispatches through
// g_eventConfig. kEventXmlOk, or kEventXmlFail (nothing stored) without a store and for text
// that is too long, not well-formed, without a root element or with too many elements. Objects
// of unknown type, of the wrong kind for their list, or with a missing or invalid "Guid" are
// skipped with their children.
long ParseEventConfigXml(const QString& text);

// An event type from an "EventAlarmlist" element: made by its "Type", its "Guid" read, and
// every child "Alarm" whose "Guid" names a stored alarm bound to it. Null when the type is
// unknown or the GUID is missing or invalid.
std::unique_ptr<CEventType> ReadEventAlarmList(const IEnXMLDOMElement& element);

} // namespace vyra
