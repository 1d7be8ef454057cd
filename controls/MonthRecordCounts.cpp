#include "controls/MonthRecordCounts.h"

#include "platform/core/Text.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

bool NameContains(const pugi::xml_node& node, const char* part)
{
    return QByteArray(node.name()).toLower().contains(QByteArray(part).toLower());
}

void ReadDays(const pugi::xml_node& element, std::vector<MonthDayCount>& list)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !NameContains(child, "DaysOfMonth"))
            continue;
        if (list.size() < size_t(MonthRecordCounts::kMaxDays)) {
            MonthDayCount day;
            day.normal = std::max(0, vyra::AtoI(child.attribute("NormalCounts").value()));
            day.event = std::max(0, vyra::AtoI(child.attribute("EventCounts").value()));
            list.push_back(day);
        }
        ReadDays(child, list);
    }
}

} // namespace

MonthRecordCounts& MonthRecordCounts::Shared()
{
    static MonthRecordCounts table;
    return table;
}

void MonthRecordCounts::Clear()
{
    m_days.fill(MonthDayCount {});
}

MonthDayCount MonthRecordCounts::At(int day) const
{
    return day >= 1 && day <= kMaxDays ? m_days[size_t(day)] : MonthDayCount {};
}

void MonthRecordCounts::Set(int day, int normal, int event)
{
    if (day >= 1 && day <= kMaxDays)
        m_days[size_t(day)] = MonthDayCount { std::max(0, normal), std::max(0, event) };
}

void MonthRecordCounts::Fill(const std::vector<MonthDayCount>& monthList)
{
    Clear();
    const size_t n = std::min(monthList.size(), size_t(kMaxDays));
    for (size_t i = 0; i < n; ++i)
        Set(int(i) + 1, monthList[i].normal, monthList[i].event);
}

bool MonthRecordCounts::ParseMonthAnswer(
    const QByteArray& utf8, std::vector<MonthDayCount>* monthList, QString* error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        if (error)
            *error = QStringLiteral("The record answer is not well-formed XML: %1")
                         .arg(QString::fromUtf8(result.description()));
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (!root || !root.child("REC")) {
        if (error)
            *error = QStringLiteral("The record answer has no REC element");
        return false;
    }
    std::vector<MonthDayCount> list;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && NameContains(child, "REC"))
            ReadDays(child, list);
    if (monthList)
        *monthList = std::move(list);
    return true;
}
