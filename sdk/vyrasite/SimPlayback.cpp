/*
 * Simulates the recordings of a device and their playback. SpansOf works out what was recorded,
 * and the month, day, file and preview answers are all built from it. For playback, SetTimeStamp
 * first stores a request per slot, then PlayControl opens a list of slots as channels and steers
 * them. One position, offsetMs, serves all channels of a connection; AdvancePlayback moves it
 * lazily whenever a call needs it, so no timer runs. Texts and pixels handed out stay owned by the
 * connection.
 */
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "sdk/vyrasite/SimFrames.h"
#include "sdk/vyrasite/SimTime.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace vyrasim {

namespace {

// The declaration is written by hand to state the encoding, so pugixml is told to leave out its
// own; otherwise there would be two.
std::string XmlText(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + out.str();
}

// Turns a rate step into a signed speed by doubling: 1 gives 1, 3 gives 4, 6 gives 32 and -3 gives
// -4, which runs backwards. Zero stands still, and steps beyond 6 either way fall back to normal
// speed.
int64_t RateFactor(int rate)
{
    if (rate == 0 || rate > 6 || rate < -6)
        return rate == 0 ? 0 : 1;
    const int64_t f = int64_t(1) << (std::abs(rate) - 1);
    return rate < 0 ? -f : f;
}

// Builds the head shared by the XML answers and returns the REC node, not the root, because the
// callers append their entries there. The node is only a handle into doc, so doc has to outlive
// it.
pugi::xml_node AnswerRoot(pugi::xml_document& doc, const WorldDevice& d)
{
    pugi::xml_node root = doc.append_child("RECORDINFO");
    pugi::xml_node tz = root.append_child("TIMEZONE");
    tz.append_attribute("Bias") = d.tzBias;
    tz.append_attribute("TZID") = d.tzId;
    tz.append_attribute("StandardBias") = d.tzStandardBias;
    tz.append_attribute("DaylightBias") = d.tzDaylightBias;
    pugi::xml_node rec = root.append_child("REC");
    rec.append_attribute("ip") = d.host.c_str();
    rec.append_attribute("dis") = d.name.c_str();
    rec.append_attribute("port") = d.port;
    return rec;
}

// Formats the day as eight digits directly from the given seconds, without applying the device's
// tzBias.
std::string DayTag(int64_t seconds)
{
    CivilTime t = ToCivil(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    return buf;
}

// Copies the text into a string owned by the connection and points the caller at it. The pointer
// holds until the next answer written to the same store; as month, day, file and export texts have
// separate stores, fetching one kind leaves the others intact. The length does not include the
// terminating zero.
bool HandOut(const std::string& text, std::string& store, char** out, int* length)
{
    store = text;
    if (out)
        *out = store.data();
    if (length)
        *length = int(store.size());
    return true;
}

} // namespace

// Combines the explicitly listed recordings with those generated by the daily schedule. Nothing
// reaches beyond the present, so a running recording grows with the clock. The spans returned
// overlap the asked range but are not cut to it; callers that need exact limits clip them. The
// caller has to hold mutex_.
std::vector<WorldSpan> Engine::SpansOf(const WorldDevice& d, int64_t from, int64_t to)
{
    std::vector<WorldSpan> out;
    const int64_t now = NowLocked() / 1000;
    const int64_t shift = int64_t(d.tzBias) * 60; // local midnight in UTC seconds
    // Ranges are half-open: a recording that ends exactly at from, or starts exactly at to, does
    // not count.
    for (const WorldSpan& s : d.spans)
        if (s.start < to && s.end > from && s.start < now)
            out.push_back(WorldSpan { s.channel, s.start, std::min(s.end, now), s.type });
    if (d.recordDays > 0 && d.dailyToSec > d.dailyFromSec) {
        const int64_t today = (now - shift) / 86400;
        // Days are numbered in the device's local time. With recordDays 3, today and the two days
        // before it are kept. The extra day on either side of the asked range catches windows that
        // reach past midnight; the exact overlap test below drops what does not belong.
        const int64_t first = std::max(today - d.recordDays + 1, (from - shift) / 86400 - 1);
        const int64_t last = std::min(today, (to - shift) / 86400 + 1);
        for (size_t ch = 0; ch < d.channels.size(); ++ch) {
            if (!d.channels[ch].recording)
                continue;
            for (int64_t day = first; day <= last; ++day) {
                const int64_t base = day * 86400 + shift;
                // Cutting the end at the present leaves no span for a day whose window has not
                // begun yet.
                const int64_t s = base + d.dailyFromSec, e = std::min(base + d.dailyToSec, now);
                if (s < e && s < to && e > from)
                    out.push_back(WorldSpan { int(ch), s, e, 0 });
                // A zero interval would never advance the event loop below.
                if (d.eventEverySec <= 0 || d.eventLengthSec <= 0)
                    continue;
                // An event must fit into the daily window as a whole. With a window of 3600
                // seconds, one event every 600 and a length of 60, they start at 0, 600 and so on
                // up to 3000, six in all. They lie on top of the normal span, so the same second
                // can be covered by both types.
                for (int64_t t = s; t + d.eventLengthSec <= base + d.dailyToSec && t < now;
                     t += d.eventEverySec) {
                    const int64_t te = std::min(t + d.eventLengthSec, now);
                    if (t < to && te > from)
                        out.push_back(WorldSpan { int(ch), t, te, 1 });
                }
            }
        }
    }
    return out;
}

// Moves the playback position by the time passed since the last call, multiplied by the rate
// factor. With 500 ms gone at rate 3 it moves 2000 ms; at a negative rate it runs back and stops
// at 0. The first channel's period sets the upper limit for all channels.
void Engine::AdvancePlayback(Connection& c)
{
    const int64_t now = NowLocked();
    if (c.opened && !c.paused && !c.channels.empty()) {
        const ChannelState& first = *c.channels.front();
        const int64_t periodMs = (first.pbEnd - first.pbStart) * 1000;
        c.offsetMs = std::clamp<int64_t>(
            c.offsetMs + (now - c.lastTickMs) * RateFactor(c.rate), 0, periodMs);
    }
    // Updated even while paused or not yet opened, so that idle time is not made up for in one
    // jump when playback goes on.
    c.lastTickMs = now;
}

bool Engine::MonthRecords(int id, int year, int month, char** text, int* length)
{
    Log("GetMonthRecordInfo", id, { std::to_string(year), std::to_string(month) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!d || d->kind == DeviceKind::Camera || month < 1 || month > 12 || year < 1970
        || year > 2200)
        return false;
    const int days = DaysInMonth(year, month);
    const int64_t shift = int64_t(d->tzBias) * 60;
    // The month begins at local midnight of the device, expressed in UTC seconds like the spans.
    const int64_t first = DaysFromCivil(year, month, 1) * 86400 + shift;
    // One extra element lets the day of the month serve as the index; element 0 stays unused.
    std::vector<int> normal(days + 1), event(days + 1);
    for (const WorldSpan& s : SpansOf(*d, first, first + int64_t(days) * 86400)) {
        const int64_t day = (s.start - first) / 86400 + 1;
        // A span counts only on the day it starts, and not at all if it began before the month.
        // The first test is needed because integer division rounds towards zero: a start 3600
        // seconds too early would otherwise land on day 1.
        if (s.start < first || day < 1 || day > days)
            continue;
        (s.type == 0 ? normal : event)[day]++;
    }
    pugi::xml_document doc;
    pugi::xml_node rec = AnswerRoot(doc, *d);
    // Each day gets an element, even with zero counts, because the elements carry no date and only
    // their position tells the day.
    for (int day = 1; day <= days; ++day) {
        pugi::xml_node e = rec.append_child("DaysOfMonth");
        e.append_attribute("NormalCounts") = normal[day];
        e.append_attribute("EventCounts") = event[day];
    }
    return HandOut(XmlText(doc), c->monthText, text, length);
}

bool Engine::DayRecords(int id, const char* day, char** text, int* length)
{
    Log("GetRecordInfo", id, { day ? day : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    int y = 0, m = 0, dd = 0;
    // The order of the tests matters: a null day must not reach sscanf, and the month has to be in
    // range before DaysInMonth is asked about it.
    if (!d || d->kind == DeviceKind::Camera || !day
        || std::sscanf(day, "%d/%d/%d", &y, &m, &dd) != 3 || y < 1970 || y > 2200 || m < 1 || m > 12
        || dd < 1 || dd > DaysInMonth(y, m))
        return false;
    const int64_t start = DaysFromCivil(y, m, dd) * 86400 + int64_t(d->tzBias) * 60;
    const int64_t end = start + 86400;
    std::vector<WorldSpan> spans = SpansOf(*d, start, end);
    pugi::xml_document doc;
    pugi::xml_node rec = AnswerRoot(doc, *d);
    for (size_t ch = 0; ch < d->channels.size(); ++ch) {
        const WorldChannel& wc = d->channels[ch];
        pugi::xml_node site;
        // This kind groups its spans by channel, and a channel without recordings still gets its
        // SITE element. The other kinds list their spans flat and repeat the channel data in each
        // entry.
        if (d->kind == DeviceKind::MollNvr) {
            site = rec.append_child("SITE");
            site.append_attribute("sitenumber") = int(ch) + 1;
            site.append_attribute("SiteName") = wc.name.c_str();
            site.append_attribute("MAC") = wc.mac.c_str();
        }
        for (const WorldSpan& s : spans) {
            if (s.channel != int(ch))
                continue;
            // Spans are cut to the day asked for: one running from 23:00 to 01:00 ends at midnight
            // here and continues in the answer for the following day.
            const long long a = std::max(s.start, start), b = std::min(s.end, end);
            if (d->kind == DeviceKind::MollNvr) {
                pugi::xml_node inf = site.append_child("INF");
                inf.append_attribute("S") = a;
                inf.append_attribute("E") = b;
                inf.append_attribute("T") = s.type;
            } else {
                pugi::xml_node e = rec.append_child("PBTIMEINFO");
                e.append_attribute("StartTime") = a;
                e.append_attribute("EndTime") = b;
                e.append_attribute("type") = s.type;
                e.append_attribute("site") = int(ch) + 1;
                e.append_attribute("SiteName") = wc.name.c_str();
                e.append_attribute("MAC") = wc.mac.c_str();
            }
        }
    }
    return HandOut(XmlText(doc), c->dayText, text, length);
}

// Renders a small still of one recorded second. The channel is found by name, with siteText as the
// fallback; mac and type are only logged.
bool Engine::Preview(int id, const char* siteName, const char* mac, const char* type, int64_t time,
    unsigned char** pixels, BITMAPINFO* bmi, const char* siteText)
{
    Log("GetPreRowImage", id,
        { siteName ? siteName : "(null)", mac ? mac : "(null)", type ? type : "(null)",
            std::to_string(time), siteText ? siteText : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!d || d->kind == DeviceKind::Camera)
        return false;
    int index = -1;
    for (size_t i = 0; i < d->channels.size() && siteName; ++i)
        if (d->channels[i].name == siteName)
            index = int(i);
    if (index < 0 && siteText) {
        // The number counts channels from one, so "2" means index 1. Text that is not a number
        // becomes 0 and is refused by the range test.
        const int n = std::atoi(siteText);
        if (n >= 1 && n <= int(d->channels.size()))
            index = n - 1;
    }
    if (index < 0)
        return false;
    bool recorded = false;
    // Without a recording in that very second there is no picture, just as in FrameAvailable.
    for (const WorldSpan& s : SpansOf(*d, time, time + 1))
        if (s.channel == index)
            recorded = true;
    if (!recorded)
        return false;
    const WorldChannel& wc = d->channels[index];
    const WorldStream& st = wc.streams[0];
    FrameSpec spec;
    // The width is limited to 320 and the height follows in proportion: 640x480 becomes 320x240,
    // while a smaller stream keeps its size. Both lower limits of 1 guard against dividing by zero
    // and against an empty picture.
    spec.width = std::min(st.width, 320);
    spec.height = std::max(1, st.height * spec.width / std::max(1, st.width));
    spec.seed = FrameSeed(c->key, index, 0);
    spec.name = wc.name;
    spec.timeSeconds = time;
    spec.frameNo = time * st.fps;
    spec.panorama = wc.panorama;
    spec.panoMount = wc.panoPos;
    spec.playback = true;
    SimFrame f;
    if (!RenderFrame(spec, f))
        return false;
    // The connection keeps the pixels, so the returned pointer lasts until its next successful
    // preview.
    c->previewPixels = std::move(f.bytes);
    if (pixels)
        *pixels = c->previewPixels.data();
    if (bmi) {
        *bmi = BITMAPINFO {};
        bmi->bmiHeader.biWidth = f.width;
        bmi->bmiHeader.biHeight = f.height;
        // The size has to be read from previewPixels, since the bytes have been moved out of f.
        bmi->bmiHeader.biSizeImage = uint32_t(c->previewPixels.size());
    }
    return true;
}

// Lists the recorded files behind the stored requests, either as download paths or as paths on the
// recorder's disk. It needs a playback connection with at least one request from SetTimeStamp; the
// playback itself need not be open.
bool Engine::RecordFiles(int id, bool exportList, int kind, char** text, int* length)
{
    Log(exportList ? "GetExportRecordFile" : "GetRecordFile", id, { std::to_string(kind) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!d || !c->playback || c->requests.empty())
        return false;
    pugi::xml_document doc;
    pugi::xml_node rec = AnswerRoot(doc, *d);
    int entries = 0;
    for (const PlaybackRequest& r : c->requests) {
        const WorldChannel& wc = d->channels[r.worldIndex];
        for (const WorldSpan& s : SpansOf(*d, r.start, r.end)) {
            if (s.channel != r.worldIndex)
                continue;
            // The entry covers only the part of the recording that lies inside the request, and
            // its start also goes into the file name.
            const long long a = std::max(s.start, r.start), b = std::min(s.end, r.end);
            pugi::xml_node e = rec.append_child("RECINFO");
            e.append_attribute("site") = r.worldIndex + 1;
            e.append_attribute("port") = d->port;
            e.append_attribute("SiteName") = wc.name.c_str();
            e.append_attribute("MAC") = wc.mac.c_str();
            char path[160];
            if (exportList) {
                std::string name = wc.name;
                // Spaces are replaced so that the channel name can stand in a path.
                std::replace(name.begin(), name.end(), ' ', '_');
                std::snprintf(path, sizeof path, "/export/%s/%s_%lld.avi", DayTag(a).c_str(),
                    name.c_str(), a);
                e.append_attribute("RecPath") = path;
            } else {
                std::snprintf(path, sizeof path, "/mnt/disk1/rec/%s/ch%02d_%lld.vrf",
                    DayTag(a).c_str(), r.worldIndex + 1, a);
                e.append_attribute("RecPath") = path;
                e.append_attribute("Channel") = std::to_string(r.worldIndex + 1).c_str();
                // The length is made up in proportion to the duration: 10 seconds give 655360.
                e.append_attribute("FileLength") = std::to_string((b - a) * 65536).c_str();
                e.append_attribute("StartTime") = a;
                e.append_attribute("EndTime") = b;
                e.append_attribute("offset") = 0;
            }
            ++entries;
        }
    }
    if (exportList) {
        // The tools of the NVR's family come with every export list.
        if (!d->exportTools.empty()) {
            // These entries do not raise the count, so tools alone do not make a successful list.
            for (const char* tool : { "Player.exe", "Check.exe" }) {
                pugi::xml_node e = rec.append_child("RECINFO");
                e.append_attribute("RecPath")
                    = ("/export/tools/" + d->exportTools + tool).c_str();
            }
        }
        std::vector<std::pair<std::string, int64_t>> files;
        // The files to be served are read back from the finished list, so each path named in it
        // has a file behind it. Tools and recordings are told apart by their path alone and get
        // different sizes.
        for (pugi::xml_node e : rec.children("RECINFO")) {
            const std::string path = e.attribute("RecPath").value();
            files.emplace_back(path, path.find("/tools/") != std::string::npos ? 65536 : 262144);
        }
        const std::string replaced = ExportAnswer(c->key);
        if (!replaced.empty()) {
            // Whatever the hook says is served as far as it names paths.
            pugi::xml_document other;
            // The text is expected to be shaped like a normal answer, with RECINFO two levels
            // below the root. If it cannot be parsed it adds no files, but it is still handed out
            // as it is.
            if (other.load_string(replaced.c_str())) {
                for (pugi::xml_node r : other.document_element().children())
                    for (pugi::xml_node e : r.children("RECINFO"))
                        files.emplace_back(e.attribute("RecPath").value(), 1000);
            }
        }
        ServeExportFiles(c->key, d->port, files);
        // This comes before the test for entries, so a replacement text goes out even when nothing
        // was recorded.
        if (!replaced.empty())
            return HandOut(replaced, c->exportText, text, length);
    }
    if (entries == 0)
        return false;
    return HandOut(XmlText(doc), exportList ? c->exportText : c->fileText, text, length);
}

// Stores which channel and period a slot stands for. Channels already open are not touched; the
// request takes effect with the next OpenPlayback.
bool Engine::SetTimeStamp(int id, const char* slot, const char* name, const char* mac,
    const char* type, int64_t start, int64_t end, const std::string& siteId)
{
    Log("SetTimeStamp", id,
        { slot ? slot : "(null)", name ? name : "(null)", mac ? mac : "(null)",
            type ? type : "(null)", std::to_string(start), std::to_string(end), siteId });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    // Refusing empty and reversed periods here keeps the limits valid for the later clamps, which
    // need an upper bound not below zero.
    if (!d || !c->playback || !slot || start >= end)
        return false;
    int index = -1;
    if (!siteId.empty()) {
        for (size_t i = 0; i < d->channels.size(); ++i)
            if (d->channels[i].id == siteId || std::to_string(i + 1) == siteId)
                index = int(i);
    }
    for (size_t i = 0; index < 0 && name && i < d->channels.size(); ++i)
        if (d->channels[i].name == name)
            index = int(i);
    if (index < 0)
        return false;
    PlaybackRequest r { slot, index, start, end, type ? type : "" };
    // A slot holds a single request: a second call for it overwrites the first in place, so the
    // order of the list stays.
    for (PlaybackRequest& old : c->requests)
        if (old.slot == r.slot) {
            old = r;
            return true;
        }
    c->requests.push_back(r);
    return true;
}

// Stores the text as the guid whichever name is given. A live connection keeps it as well but gets
// false.
bool Engine::SetText(const char* name, int id, const char* text)
{
    Log(name, id, { text ? text : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || !text)
        return false;
    c->guid = text;
    return c->playback;
}

// On a playback connection this is the number of channels opened by PlayControl, and 0 for an
// unknown id.
int Engine::MaxChannels(int id)
{
    Log("MaxChannels", id, {});
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    return c ? int(c->channels.size()) : 0;
}

// Fills only the outputs that are passed. The caller must provide 512 bytes for name and 64 for
// second; longer texts are cut so that the terminating zero still fits.
bool Engine::PlayChInfo(int id, const char* ch, char* name, char* second, int* value)
{
    Log("GetPlayChInfo", id, { ch ? ch : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* s = c && ch ? Channel(*c, ch) : nullptr;
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!s || !d)
        return false;
    const WorldChannel& wc = d->channels[s->worldIndex];
    if (name) {
        const size_t n = std::min<size_t>(wc.name.size(), 511);
        std::memcpy(name, wc.name.data(), n);
        name[n] = '\0';
    }
    if (second) {
        const size_t n = std::min<size_t>(wc.id.size(), 63);
        std::memcpy(second, wc.id.data(), n);
        second[n] = '\0';
    }
    // The slot text is read as a number, so "3" gives 3 and a slot without leading digits gives 0.
    if (value)
        *value = std::atoi(s->slot.c_str());
    return true;
}

// One entry for the playback commands, told apart by name. The meaning of ch changes with the
// command: a list of slots for OpenPlayback and a number of frames for GetImageStep.
bool Engine::PlayControl(const char* name, int id, const char* ch, int64_t value)
{
    const std::string n = name;
    if (n != "OpenPlayback")
        Log(name, id, { ch ? ch : "(null)", std::to_string(value) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!d || !c->playback || !ch)
        return false;
    // The time passed so far has to be accounted for under the old rate and pause state before a
    // command changes them.
    AdvancePlayback(*c);
    if (n == "OpenPlayback") {
        c->channels.clear();
        bool recorded = false;
        std::stringstream ss(ch);
        std::string slot;
        // The list is separated by "&", so "1&3" opens slots 1 and 3 in that order. Slots without
        // a request are skipped silently.
        while (std::getline(ss, slot, '&')) {
            for (const PlaybackRequest& r : c->requests) {
                if (r.slot != slot)
                    continue;
                auto s = std::make_unique<ChannelState>();
                s->worldIndex = r.worldIndex;
                s->slot = r.slot;
                s->pbStart = r.start;
                s->pbEnd = r.end;
                s->playing = true;
                for (const WorldSpan& sp : SpansOf(*d, r.start, r.end))
                    if (sp.channel == r.worldIndex)
                        recorded = true;
                c->channels.push_back(std::move(s));
                break;
            }
        }
        // One recorded channel is enough to open them all; the others simply deliver no picture.
        // If none has a recording, the channels just built are dropped again.
        if (c->channels.empty() || !recorded) {
            c->channels.clear();
            return false;
        }
        c->opened = true;
        c->paused = false;
        c->rate = 1;
        // Playback starts at the beginning of each period. The tick was already set by
        // AdvancePlayback above, so the time before opening is not counted.
        c->offsetMs = 0;
        return true;
    }
    if (!c->opened)
        return false;
    if (n == "ChangePlayRate") {
        // The step is stored unchecked because RateFactor deals with values out of range. Setting
        // a rate also ends a pause.
        c->rate = int(value);
        c->paused = false;
    } else if (n == "Pause") {
        // The same command pauses and resumes; value plays no part.
        c->paused = !c->paused;
    } else if (n == "Seek") {
        const ChannelState& first = *c->channels.front();
        // The target is given in seconds from the start of the period, not as a time of day: 90
        // becomes 90000 ms. Values outside the period stop at its ends.
        c->offsetMs = std::clamp<int64_t>(value * 1000, 0, (first.pbEnd - first.pbStart) * 1000);
        c->paused = false;
    } else if (n == "GetImageStep") {
        const ChannelState& first = *c->channels.front();
        const int fps = d->channels[first.worldIndex].streams[0].fps;
        const int step = std::atoi(ch);
        if (step == 0)
            return false;
        // Steps by whole frames of the first channel: 5 frames at 25 fps move 200 ms, and a
        // negative number goes back. The pause state stays as it is.
        c->offsetMs = std::clamp<int64_t>(
            c->offsetMs + step * 1000 / fps, 0, (first.pbEnd - first.pbStart) * 1000);
    }
    return true;
}

// Brings the position up to date and returns it in whole seconds: a start of 1000 and an offset of
// 2500 ms give 1002. Zero stands for an unknown channel or a live connection.
int64_t Engine::PlayTime(int id, unsigned channel)
{
    Log("GetCurrentTime", id, { std::to_string(channel) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* s = c ? Channel(*c, std::to_string(channel)) : nullptr;
    if (!s || !c->playback)
        return 0;
    AdvancePlayback(*c);
    return s->pbStart + c->offsetMs / 1000;
}

bool Engine::PlayPeriod(int id, const char* ch, int* seconds)
{
    Log("GetPlayPeriod", id, { ch ? ch : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* s = c ? Channel(*c, ch ? ch : "") : nullptr;
    if (!s || !c->playback)
        return false;
    if (seconds)
        *seconds = int(std::min<int64_t>(s->pbEnd - s->pbStart, 0x7fffffff));
    return true;
}

// Accepted only on playback connections. SpansOf and the XML answers go by the device's own
// tzBias, so this value does not shift their day boundaries.
bool Engine::TimeZone(int id, int bias)
{
    Log("SetSNVRTimeZome", id, { std::to_string(bias) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || !c->playback)
        return false;
    c->timeZoneBias = bias;
    return true;
}

} // namespace vyrasim
