#pragma once
// The one object of the main program that holds what several windows share without belonging
// to any of them. The frame makes it when it is made and deletes it with itself; the document
// loads and saves the two advanced-event list settings through it ("AdvEvent_Current" and
// "AdvEvent_History" of setting.xml), and the event panes read and change them.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

namespace vyra {

// The settings of one advanced-event list.
struct EVENT_LIST_SETTING {
    int rowLimit = 1000;
    QStringList entries;
    // 1 stands for every event type; otherwise an OR of the type bits 2, 4 and 8.
    int eventTypeMask = 1;
};

class CVyraClientControl {
public:
    // The event-type bits a mask may hold besides "all" (1).
    static constexpr int kEventTypeBits = 2 | 4 | 8;

    CVyraClientControl() = default;
    CVyraClientControl(const CVyraClientControl&) = delete;
    CVyraClientControl& operator=(const CVyraClientControl&) = delete;

    // Every list operation takes the history flag: false for the current-event list, true for
    // the history list.
    int GetRowLimit(bool history) const { return List(history).rowLimit; }
    void SetRowLimit(int value, bool history) { List(history).rowLimit = value; }
    int GetSupportEventType(bool history) const { return List(history).eventTypeMask; }
    // 1 stays 1; any other value keeps only the bits 2, 4 and 8.
    void SetSupportEventType(int value, bool history);
    // Bit 1 makes the mask 1; another bit is ORed in.
    void AddSupportEventType(int bit, bool history);
    // Bit 1 makes the mask 14 (every single type); another bit is cleared.
    void RemoveSupportEventType(int bit, bool history);
    QStringList GetEventListEntries(bool history) const { return List(history).entries; }
    void AddEventListEntry(const QString& text, bool history);
    // Removes the first equal entry.
    void RemoveEventListEntry(const QString& text, bool history);

    // The program folder, ending in a separator.
    void SetAppPath(const QString& path) { m_appPath = path; }
    QString GetAppPath() const { return m_appPath; }

private:
    EVENT_LIST_SETTING& List(bool history) { return history ? m_history : m_current; }
    const EVENT_LIST_SETTING& List(bool history) const { return history ? m_history : m_current; }

    EVENT_LIST_SETTING m_current;
    EVENT_LIST_SETTING m_history;
    QString m_appPath;
};

} // namespace vyra
