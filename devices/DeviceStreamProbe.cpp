// CDevice::QueryStreamInfo: asks one of the maker's cameras for codec and size of a stream
// through its channel CGI.
#include "devices/Device.h"

#include "devicemgmt/HttpBase.h"

#include "platform/core/Waits.h"

#include <QStringList>

#include <atomic>
#include <memory>

int CDevice::QueryStreamInfo(const QString& streamName, QString& videoCodec, QString& width,
    QString& height, QString& audioCodec, int timeoutMs, bool plainHttp,
    const std::function<bool()>& stop)
{
    const QString url = QStringLiteral("%1://%2:%3/cgi-bin/channels.cgi?action=get")
                            .arg(plainHttp ? QStringLiteral("http") : QStringLiteral("https"),
                                GetIP(), GetPort(0));
    // Declared before the worker: its thread reads the flag until it is joined.
    std::atomic<bool> abandoned { false };
    auto worker = std::make_unique<vyra::CHttpBase>();
    worker->SetTimeout(uint32_t(timeoutMs < 0 ? 0 : timeoutMs));
    worker->SetGetRequest(GetUsername(), GetPassword(), url);
    worker->SetAbortFlag(&abandoned);
    if (!worker->Resume())
        return -1;
    // The caller's event loop keeps turning while the camera answers, and may delete this
    // device meanwhile: nothing of it is read after the wait (the caller looks it up again).
    vyra::PumpMessages(50);
    while (!worker->IsDone()) {
        if (!abandoned.load() && stop && stop())
            abandoned.store(true);
        vyra::PumpMessages(10);
    }
    QString response;
    const int status = worker->GetResult(response);
    worker.reset();
    if (status != 0)
        return status;

    const int c = streamName == QLatin1String("Stream1") ? 1 : 2;
    enum { Enabled, Width, Height, Video, Audio, KeyCount };
    const QString keys[KeyCount] = {
        QStringLiteral("CH%1.video.enabled=").arg(c),
        QStringLiteral("CH%1.video.format.resolutionWidth=").arg(c),
        QStringLiteral("CH%1.video.format.resolutionHeight=").arg(c),
        QStringLiteral("CH%1.video.format.codecType=").arg(c),
        QStringLiteral("CH%1.audio.format.codecType=").arg(c),
    };
    QString values[KeyCount];
    // Only text that ends in "\n" is examined; a "\r" before it stays in the value.
    QStringList lines = response.split(QLatin1Char('\n'));
    lines.removeLast();
    for (const QString& line : lines) {
        for (int k = 0; k < KeyCount; ++k) {
            if (line.contains(keys[k], Qt::CaseInsensitive))
                values[k] = line.mid(keys[k].size());
        }
    }
    if (values[Enabled] == QLatin1String("0") || values[Audio] == QLatin1String("MIMIC"))
        return -402;
    videoCodec = values[Video];
    width = values[Width];
    height = values[Height];
    audioCodec = values[Audio];
    return 0;
}
