#pragma once
// A horizontal slider drawn from bitmaps: a channel and a thumb, each with an optional second
// picture for the active state (the channel's left of the thumb, the thumb's while dragged)
// and an optional transparent key colour. Dragging reports SliderPosTrack each time the thumb
// reaches a new pixel; releasing the button and every handled key report SliderPosFinal. Both
// are posted (queued) with the control's id (its objectName) and the position. UI thread only.

#include "controls/SliderModel.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrackMessage = 10449;
    static constexpr int kFinalMessage = 10450;

    explicit CBitmapSlider(QWidget* parent = nullptr);

    // Bitmaps by resource id (0: none). With transparent, the key colour is colour, or the
    // pixel at (x, y) when colour is invalid. False when a picture cannot be loaded; the part
    // is then left without pictures.
    bool SetBitmapChannel(
        int id, int activeId, bool transparent, const QColor& colour = {}, int x = 0, int y = 0);
    bool SetBitmapThumb(
        int id, int activeId, bool transparent, const QColor& colour = {}, int x = 0, int y = 0);
    // The same from pictures (a null active picture: none).
    bool SetChannelImages(const QImage& channel, const QImage& active, bool transparent,
        const QColor& colour = {}, int x = 0, int y = 0);
    bool SetThumbImages(const QImage& thumb, const QImage& active, bool transparent,
        const QColor& colour = {}, int x = 0, int y = 0);

    void SetRange(int minimum, int maximum, bool redraw = false);
    void SetPos(int pos);
    int GetPos() const { return m_model.Pos(); }
    void SetPageSize(int page) { m_model.SetPageSize(page); }
    void SetMargin(int left, int top, int right, int bottom);
    void SetDrawFocusRect(bool draw, bool redraw = false);
    const CSliderModel& Model() const { return m_model; }

    // The picture with the key colour made transparent.
    static QImage Masked(const QImage& image, const QColor& colour, int x, int y);

signals:
    void SliderPosTrack(int id, int pos);
    void SliderPosFinal(int id, int pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void PostTrack();
    void PostFinal();
    int Id() const { return objectName().toInt(); }

    CSliderModel m_model;
    QImage m_channel, m_channelActive, m_thumb, m_thumbActive;
    bool m_drawFocus = true;
};
