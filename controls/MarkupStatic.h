#pragma once
// A static text that shows marked-up text: a TextBlock with Bold, Italic, Underline, Run
// (Foreground, FontSize), LineBreak and Hyperlink (NavigateUri) elements; any other element
// shows its text. A text that is no markup is shown as it is. Texts of the markup are always
// shown as text, never read as markup of the label. A clicked link is reported by
// linkActivated with its NavigateUri (or its text); nothing is opened. The background is the
// parent's. UI thread only.

#include <QLabel>

class CMarkupStatic : public QLabel {
    Q_OBJECT
public:
    explicit CMarkupStatic(QWidget* parent = nullptr);

    // Replaces the element by the one parsed from markup and repaints.
    void SetMarkupText(const QString& markup);
    // Whether the current text was parsed as markup.
    bool HasElement() const { return m_hasElement; }
    // The markup as the label's rich text; false (and nothing) when it is no markup.
    static bool ToRichText(const QString& markup, QString& richText);

private:
    bool m_hasElement = false;
};
