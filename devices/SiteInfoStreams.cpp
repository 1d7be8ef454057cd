// CSiteInfo: the two streams' descriptions, the stream in use, audio and panorama settings, and
// the wall cells it is bound to.
#include "devices/SiteInfo.h"

#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/FrameState.h"

#include "platform/core/Text.h"

// --- Streams --------------------------------------------------------------------------------

int CSiteInfo::GetStreamIndex() const
{
    // The tab decides whose choice counts. The map uses neither stored choice but the larger
    // stream, worked out anew from the sizes; with equal sizes that is stream 1.
    switch (CFrameState::TabSeenHere()) {
    case CFrameState::TabVideoWall:
        return m_nWallStreamIndex.load();
    case CFrameState::TabEMap:
        return IsStream1Larger() ? 0 : 1;
    default:
        return m_nStreamIndex.load();
    }
}

void CSiteInfo::PostStreamChanged()
{
    PostDeviceCommand(ID_DEVICE_STREAM_CHANGED, GetFullID());
}

bool CSiteInfo::ApplyStream(int stream)
{
    // A direct camera takes it at the reconnect the posted change makes; an NVR channel
    // changes its stream on the NVR's connection.
    if (m_nMode.load() != ModeNVR) {
        // A connection already on that stream stays: connecting again only drops its picture.
        if (!IsConnected() || m_nConnectedStream.load() != stream)
            PostStreamChanged();
        // True means that the change was posted or was not needed, not that the new stream is
        // already playing.
        return true;
    }
    // The ID is read once, so that the connection told of the stream is the same one noted in
    // m_nStreamToldOn, even if the camera is connected anew meanwhile.
    const int id = m_nConnectionID.load();
    if (!engine::SetStreamChange(id, vyra::ToUtf8(QString::number(m_nChannelIndex.load())), stream))
        return false;
    // Noted only after success: TellStreamBeforePlay then skips this connection, and after a
    // failure it still tells it.
    m_nStreamToldOn = id;
    return true;
}

void CSiteInfo::TellStreamBeforePlay(int id)
{
    // Each connection needs telling only once, by ApplyStream or by an earlier call here. A new
    // connection has another ID and is told again.
    if (m_nStreamToldOn.load() == id)
        return;
    // What a stream change would apply now: the wall's choice on the Video Wall tab, else the
    // map's or the live view's; a camera with one stream plays that one.
    int stream = CFrameState::TabSeenHere() == CFrameState::TabVideoWall ? m_nWallStreamIndex.load()
                                                                         : StreamInUse();
    // The stored choice may still be 1 from settings, so it is overruled here for a camera with
    // one stream.
    if (!HasSecondStream())
        stream = 0;
    // A refusal is not reported to the caller; the ID stays unnoted, so the next call for this
    // connection tries again.
    if (engine::SetStreamChange(id, vyra::ToUtf8(QString::number(m_nChannelIndex.load())), stream))
        m_nStreamToldOn = id;
}

bool CSiteInfo::SetStreamIndex(int stream, bool apply)
{
    // The tab is looked at once, so that the choice stored and the choice applied below are the
    // same one.
    const bool wall = CFrameState::TabSeenHere() == CFrameState::TabVideoWall;
    if (wall)
        m_nWallStreamIndex = stream;
    else
        m_nStreamIndex = stream;
    // Without apply the choice is only stored, and a map choice in force stays so.
    if (!apply)
        return true;
    // StreamInUse prefers a map choice over the live one, so it has to go before the new choice
    // can count.
    m_nMapStreamIndex = -1;
    return ApplyStream(wall ? m_nWallStreamIndex.load() : m_nStreamIndex.load());
}

bool CSiteInfo::ApplyMapStream(int stream)
{
    // The map's choice is kept apart from the live view's, which counts again once this is set
    // back to -1. It stays stored even if applying it fails.
    m_nMapStreamIndex = stream;
    // A direct camera takes it at its reconnect, made while the map is in front.
    return ApplyStream(stream);
}

int CSiteInfo::StreamInUse() const
{
    // -1 stands for no map choice. Stream 0 is a real choice, hence the test for >= 0: map 0 with
    // live 1 gives 0.
    const int map = m_nMapStreamIndex.load();
    return map >= 0 ? map : m_nStreamIndex.load();
}

bool CSiteInfo::UseFirstStream()
{
    // Resets the live and the map choice; the wall's own choice is left as it is.
    m_nStreamIndex = 0;
    m_nMapStreamIndex = -1;
    return ApplyStream(0);
}

bool CSiteInfo::EnableStreamFromRecord()
{
    if (!CFrameState::MainWindowHere())
        return false;
    // A direct camera has no NVR connection to ask, so it goes through the same posted change as a
    // new stream choice.
    if (IsDirectMode()) {
        PostStreamChanged();
        return true;
    }
    // On the Video Wall tab nothing is sent to the engine, and that counts as success.
    if (CFrameState::CurrentTab() == CFrameState::TabVideoWall)
        return true;
    return engine::EnableStreamFromRecord(
        m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())));
}

bool CSiteInfo::HasSecondStream() const
{
    // One known detail is enough: a second stream with a codec but a size of 0x0 still counts. The
    // lock covers the codec texts.
    std::lock_guard lock(m_textLock);
    return !m_strVideoCodec2.isEmpty() || !m_strAudioCodec2.isEmpty() || m_nWidth2.load() != 0
        || m_nHeight2.load() != 0;
}

bool CSiteInfo::IsStream1Larger() const
{
    // A single stream counts as the larger one even while its size is unknown.
    if (!HasSecondStream())
        return true;
    // The product is taken in 64 bits so that large sizes cannot overflow an int. Equal areas give
    // false.
    const qint64 area1 = qint64(m_nWidth1.load()) * m_nHeight1.load();
    const qint64 area2 = qint64(m_nWidth2.load()) * m_nHeight2.load();
    return area2 < area1;
}

QString CSiteInfo::GetVideoCodec(int stream) const
{
    std::lock_guard lock(m_textLock);
    // Only 1 selects the second stream; any other number, -1 included, means the first. The other
    // accessors by stream follow the same rule.
    return stream == 1 ? m_strVideoCodec2 : m_strVideoCodec;
}

void CSiteInfo::SetVideoCodec(int stream, QString codec)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strVideoCodec2 : m_strVideoCodec) = std::move(codec);
}

QString CSiteInfo::GetAudioCodec(int stream) const
{
    std::lock_guard lock(m_textLock);
    return stream == 1 ? m_strAudioCodec2 : m_strAudioCodec;
}

void CSiteInfo::SetAudioCodec(int stream, QString codec)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strAudioCodec2 : m_strAudioCodec) = std::move(codec);
}

QString CSiteInfo::GetStreamName(int stream) const
{
    std::lock_guard lock(m_textLock);
    return stream == 1 ? m_strStreamName2 : m_strStreamName1;
}

void CSiteInfo::SetStreamName(int stream, QString name)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strStreamName2 : m_strStreamName1) = std::move(name);
}

void CSiteInfo::GetResolution(int stream, int& width, int& height) const
{
    width = stream == 1 ? m_nWidth2.load() : m_nWidth1.load();
    height = stream == 1 ? m_nHeight2.load() : m_nHeight1.load();
}

void CSiteInfo::SetResolution(int stream, int width, int height)
{
    (stream == 1 ? m_nWidth2 : m_nWidth1) = width;
    (stream == 1 ? m_nHeight2 : m_nHeight1) = height;
}

// --- Audio ----------------------------------------------------------------------------------

void CSiteInfo::SetAudioState(int state)
{
    // Sent only over an existing connection. Without one the call does nothing, and the state is
    // not kept here for later.
    if (IsConnected())
        engine::SetChannelAudioState(
            m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), state);
}

void CSiteInfo::SetAudioVolume(int volume)
{
    if (IsConnected())
        engine::SetChannelAudioVolume(
            m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), volume);
}

// --- Panorama -------------------------------------------------------------------------------

bool CSiteInfo::GetPanoramaInfo(
    bool& present, int& sdkType, int& cameraPosition, int& displayType, int& lensType)
{
    const int mode = m_nMode.load();
    if (mode == ModeNone) {
        // The outputs are set on this path too, so the caller never reads leftovers after a false.
        present = false;
        sdkType = cameraPosition = displayType = lensType = 0;
        return false;
    }
    // Only an NVR channel that is playing is asked through the engine; its answer is used instead
    // of the stored settings.
    if (mode == ModeNVR && IsPlaying()) {
        engine::PanoramaInfo info;
        engine::GetPanoramaInfo(m_nConnectionID.load(), vyra::AtoI(GetEngineChannel()), info);
        present = info.present;
        sdkType = info.sdkType;
        cameraPosition = info.cameraPosition;
        displayType = info.displayType;
        lensType = info.lensType;
        // The mark is only ever raised here: a later answer without a panorama does not take it
        // back.
        if (present)
            m_nPanoramaSeen = 1;
        return true;
    }
    // The stored settings are returned with success, yet present is false, because the engine was
    // not asked.
    present = false;
    sdkType = m_nPanoSDKType.load();
    cameraPosition = m_nPanoCameraPosition.load();
    displayType = m_nPanoDisplayType.load();
    lensType = m_nPanoLensType.load();
    return true;
}

void CSiteInfo::SetPanoramaSettings(int sdkType, int cameraPosition, int displayType, int lensType)
{
    // These are only stored, not sent to the engine. GetPanoramaInfo gives them back for a direct
    // camera or an NVR channel that is not playing.
    m_nPanoSDKType = sdkType;
    m_nPanoCameraPosition = cameraPosition;
    m_nPanoDisplayType = displayType;
    m_nPanoLensType = lensType;
}

// --- Cell bindings --------------------------------------------------------------------------

int CSiteInfo::GetCellBindingCount() const
{
    std::lock_guard lock(m_textLock);
    return int(m_cellBindings.size());
}

void CSiteInfo::ClearCellBindingFlags()
{
    // Marks add up over calls of MarkCellBinding, so a new selection starts by clearing them here;
    // GetMarkedCellID then reads them by index.
    std::lock_guard lock(m_textLock);
    for (auto& b : m_cellBindings)
        b.Marked = false;
}

void CSiteInfo::MarkCellBinding(const QString& guid, bool isSeq)
{
    std::lock_guard lock(m_textLock);
    // There is no early end, as a camera can be bound to several cells of one monitor and all of
    // them are marked. A binding of the same monitor with the other IsSeq value is left alone.
    for (auto& b : m_cellBindings) {
        if (b.MonitorGUID == guid && b.IsSeq == isSeq)
            b.Marked = true;
    }
}

bool CSiteInfo::GetMarkedCellID(int index, int& cellId) const
{
    std::lock_guard lock(m_textLock);
    // False means an index out of range or merely an unmarked binding, so a loop over the bindings
    // must run to GetCellBindingCount and not stop at the first false. cellId is then left
    // untouched.
    if (index < 0 || index >= int(m_cellBindings.size()) || !m_cellBindings[index].Marked)
        return false;
    cellId = m_cellBindings[index].CellID;
    return true;
}

std::vector<CMonitorCellInfo> CSiteInfo::GetCellBindings() const
{
    // The caller gets a copy made under the lock; changes to it do not reach the camera.
    std::lock_guard lock(m_textLock);
    return m_cellBindings;
}

void CSiteInfo::AppendCellBindings(const std::vector<CMonitorCellInfo>& bindings)
{
    std::lock_guard lock(m_textLock);
    // Duplicates are not filtered out. A reader that replaces the bindings has to clear them
    // first, as LoadSiteXml does.
    m_cellBindings.insert(m_cellBindings.end(), bindings.begin(), bindings.end());
}

void CSiteInfo::ClearCellBindings()
{
    std::lock_guard lock(m_textLock);
    m_cellBindings.clear();
}
