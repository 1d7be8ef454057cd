#pragma once
// A push button, check box or radio button painted from pictures, one per state (normal,
// pressed, hovered, disabled, focused), optionally shaped by a mask picture (white pixels are
// outside the button and take no clicks). Radio buttons of one dialog group (DialogGroup.h)
// untick each other by a posted message. UI thread only.

#include <QImage>
#include <QPushButton>
#include <QRegion>

class CxSkinButton : public QPushButton {
    Q_OBJECT
public:
    enum Kind { PushButton = 0, CheckBox = 2, RadioButton = 4 };
    static constexpr int kUncheckMessage = 1280;

    struct Images {
        QImage normal, down, over, disabled, focus, mask;
    };

    explicit CxSkinButton(QWidget* parent = nullptr, Kind kind = PushButton);

    // Pictures by resource id (0: none); the disabled picture falls back to the normal one.
    void SetSkin(int normal, int down, int over, int disabled, int focus, int mask, int drawMode,
        int border, int margin);
    // The same from pictures.
    void SetSkinImages(const Images& images, int drawMode, int border, int margin);

    Kind ButtonKind() const { return m_kind; }
    void SetCheck(bool ticked);
    bool GetCheck() const { return m_ticked; }
    int DrawMode() const { return m_drawMode; }
    int Margin() const { return m_margin; }
    const QRegion& ShapeRegion() const { return m_region; }
    void SetTextColor(const QColor& colour)
    {
        m_textColour = colour;
        update();
    }

    // The shape of a mask: runs of non-white pixels, row by row.
    static QRegion MakeRegion(const QImage& mask, QRgb transparent = 0xFFFFFFFF);
    // Stored draw mode of a given value: negative 0, above 1 tiling (2).
    static int DrawModeOf(int value);

signals:
    // Posted when this radio button became ticked (the group is being unticked).
    void Unchecked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void OnUncheck();
    void DrawPicture(QPainter& p, const QImage& picture, const QRect& r);

    Kind m_kind;
    bool m_ticked = false;
    bool m_hover = false;
    bool m_held = false;
    Images m_images;
    int m_drawMode = 1;
    bool m_border = false;
    int m_margin = 0;
    QColor m_textColour;
    QRegion m_region;
};
