#pragma once

// One day of a camera's recordings as a bar: normal spans in one colour, event spans in
// another, the playback position as a line. A click asks to seek to that time of the day.
// UI thread only.

#include <QWidget>

#include <cstdint>
#include <vector>

class PlaybackDayBar : public QWidget {
    Q_OBJECT
public:
    struct Span {
        int64_t start = 0; // seconds since 1970
        int64_t end = 0;
        int type = 0; // 0 normal, other values events
    };

    explicit PlaybackDayBar(QWidget* parent = nullptr);

    void SetDay(int64_t dayStart, std::vector<Span> spans);
    void SetPosition(int64_t time);
    const std::vector<Span>& Spans() const { return m_spans; }

signals:
    void SeekRequested(int64_t time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int64_t m_dayStart = 0;
    int64_t m_position = 0;
    std::vector<Span> m_spans;
};
