#include "liveview/ViewerInfo.h"

#include <QUuid>

#include <cstdlib>
#include <cstring>

CViewerInfo::CViewerInfo()
    : m_strViewerID(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

CViewerInfo::~CViewerInfo()
{
    ReleaseDrawing();
}

CViewerInfo* CViewerInfo::MakeStoredCopy(const CViewerInfo& from)
{
    auto* copy = new CViewerInfo;
    copy->m_nCellIndex = from.m_nCellIndex;
    copy->m_strDeviceID = from.m_strDeviceID;
    copy->m_Geometry = from.m_Geometry;
    copy->m_Display = from.m_Display;
    // What the operator set on the tile (the profile stores these too) comes back with it.
    copy->m_bEnableOSDName = from.m_bEnableOSDName;
    copy->m_bEnableOSDTime = from.m_bEnableOSDTime;
    copy->m_bEnableRecordState = from.m_bEnableRecordState;
    copy->m_nSpeakerVolume = from.m_nSpeakerVolume;
    copy->m_bEnableStreamFromRecord = from.m_bEnableStreamFromRecord;
    // The engine is the live tile's: it goes with that tile, and a copy made from it later
    // gets one of its own.
    copy->m_Display.Panorama = nullptr;
    return copy;
}

void CViewerInfo::Attach(int cellIndex, QWidget* window, const QString& deviceId, int width,
    int height, QString* viewerId)
{
    m_nCellIndex = cellIndex;
    m_strDeviceID = deviceId;
    CreateMemoryDC(window, width, height);
    if (viewerId)
        *viewerId = m_strViewerID;
}

void CViewerInfo::CreateMemoryDC(QWidget* window, int width, int height)
{
    m_Window = window;
    m_nWidth = width;
    m_nHeight = height;
    m_Geometry.Width = width;
    m_Geometry.Height = height;
    m_Surface = QImage();
    if (window && width > 0 && height > 0) {
        m_Surface = QImage(width, height, QImage::Format_RGB32);
        m_Surface.fill(Qt::black);
    }
}

void CViewerInfo::ReleaseDrawing()
{
    FreeLastFrame();
    m_Surface = QImage();
    m_Window = nullptr;
}

void CViewerInfo::StoreLastFrame(const FrameHeader& header, const uint8_t* pixels)
{
    if (!pixels || header.Width <= 0 || header.Height == 0)
        return;
    const size_t size = static_cast<size_t>(header.Width) * std::abs(header.Height) * 3;
    if (m_LastFrame.size() < size)
        m_LastFrame.resize(size);
    std::memcpy(m_LastFrame.data(), pixels, size);
    m_LastFrameHeader = header;
}

void CViewerInfo::FreeLastFrame()
{
    m_LastFrame.clear();
    m_LastFrame.shrink_to_fit();
}

QString CViewerInfo::GetSiteID() const
{
    const qsizetype slash = m_strDeviceID.indexOf(QLatin1Char('/'));
    return slash < 0 ? m_strDeviceID : m_strDeviceID.left(slash);
}

QString CViewerInfo::GetChannelID() const
{
    const qsizetype last = m_strDeviceID.lastIndexOf(QLatin1Char('/'));
    if (last < 0)
        return m_strDeviceID;
    if (last + 1 < m_strDeviceID.size())
        return m_strDeviceID.mid(last + 1);
    // Ends with "/": the part between that slash and the one before it (or the start).
    const qsizetype before = last > 0 ? m_strDeviceID.lastIndexOf(QLatin1Char('/'), last - 1) : -1;
    return m_strDeviceID.mid(before + 1, last - before - 1);
}
