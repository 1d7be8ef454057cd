/*
 * Looks up a text by string id and language id from small UTF-8 tables, one per string.
 */
#include "remoteplayback/PlaybackStrings.h"

namespace vyra::playback {

QString PlaybackString(int id, int languageId)
{
    // The column indexes every table below, so each must keep the order English, 1028, 2052; 1036,
    // for example, gives column 0.
    const int column = languageId == 1028 ? 1 : (languageId == 2052 ? 2 : 0);
    switch (id) {
    case 101: {
        static const char* const texts[] = { "&About %1...", "關於(&A) %1...", "关于(&A) %1..." };
        return QString::fromUtf8(texts[column]);
    }
    case 102: {
        static const char* const texts[] = { "Select NVR", "選擇NVR", "选取NVR" };
        return QString::fromUtf8(texts[column]);
    }
    case 103: {
        static const char* const texts[]
            = { "Please stop the smart search or export files before switch to the other NVR.",
                  "在切換其它NVR之前,請先停止智能搜尋或匯出檔案功能。",
                  "切换到其他的NVR之前，请先停止智能检索或导出视频功能。" };
        return QString::fromUtf8(texts[column]);
    }
    // An unknown id gives an empty string, which a caller can test for.
    default:
        return QString();
    }
}

} // namespace vyra::playback
