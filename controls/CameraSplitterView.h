#pragma once
// A two-pane camera view: a splitter of one row and two columns (object name 59656) with the
// device view on the left and the live view on the right. The panes are made by the creator
// (the views live above this library), each first with size 0 x 0. On every resize the
// splitter reaches 2 pixels past the view's top-left corner, is cx + 2 by cy + 2, and each
// column gets half its width. The first OnInitialUpdate hands both panes to the initial
// update; later calls do nothing. UI thread only.

#include <QWidget>

#include <functional>

class QSplitter;

class CameraSplitterView : public QWidget {
public:
    static constexpr int kSplitterId = 59656;
    using PaneFactory = std::function<QWidget*(QWidget* parent)>;
    using InitialUpdate = std::function<void(QWidget* pane)>;

    CameraSplitterView(const PaneFactory& deviceView, const PaneFactory& liveView,
        InitialUpdate initialUpdate = {}, QWidget* parent = nullptr);

    void OnInitialUpdate();
    bool IsInitialised() const { return m_initialised; }
    QSplitter* Splitter() const { return m_splitter; }
    QWidget* DeviceView() const { return m_left; }
    QWidget* LiveView() const { return m_right; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* m_splitter;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    InitialUpdate m_initialUpdate;
    bool m_initialised = false;
};
