// The ribbon's controls: making one of each kind and showing the shared state of its command.
#include "platform/ui/RibbonBar.h"

#include "platform/ui/RibbonWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace vyra {

using ribbon::BoxOf;
using ribbon::kBoxProperty;

QString RibbonKindName(RibbonControlKind kind)
{
    switch (kind) {
    case RibbonControlKind::LargeButton:
        return QStringLiteral("large");
    case RibbonControlKind::SmallButton:
        return QStringLiteral("small");
    case RibbonControlKind::CheckBox:
        return QStringLiteral("check");
    case RibbonControlKind::ComboBox:
        return QStringLiteral("combo");
    case RibbonControlKind::Edit:
        return QStringLiteral("edit");
    case RibbonControlKind::PopupButton:
        return QStringLiteral("popup");
    case RibbonControlKind::Label:
        return QStringLiteral("label");
    case RibbonControlKind::Slider:
        return QStringLiteral("slider");
    }
    return {};
}

QWidget* RibbonBar::CreateControl(RibbonControlKind kind, int id, const QString& caption,
    const RibbonControlOptions& options, QWidget* parent, bool large)
{
    QWidget* control = nullptr;
    const QString name = QString::number(id);
    auto captioned = [&](QWidget* inner) {
        // Combo boxes and edits show their caption in front of the field.
        if (!options.showCaption) {
            inner->setParent(parent);
            return inner;
        }
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("caption"));
        row->addWidget(label);
        inner->setParent(box);
        row->addWidget(inner, 1);
        inner->setProperty(kBoxProperty, QVariant::fromValue<QObject*>(box));
        return inner;
    };
    switch (kind) {
    case RibbonControlKind::LargeButton:
    case RibbonControlKind::SmallButton:
    case RibbonControlKind::PopupButton: {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(true);
        if (kind == RibbonControlKind::LargeButton || large) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(32, 32));
            button->setMinimumWidth(48);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIconSize(QSize(16, 16));
        }
        if (kind == RibbonControlKind::PopupButton) {
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(button, &QToolButton::clicked, this, [this, id] { Execute(id); });
        }
        control = button;
        break;
    }
    case RibbonControlKind::CheckBox: {
        auto* box = new QCheckBox(parent);
        connect(box, &QCheckBox::clicked, this, [this, id, box] {
            // The box shows the command's state, not its own toggle; the handler decides.
            ApplyTo(id, box);
            Execute(id);
        });
        control = box;
        break;
    }
    case RibbonControlKind::ComboBox: {
        auto* combo = new QComboBox;
        connect(combo, &QComboBox::activated, this, [this, id](int index) {
            RibbonCommandState& s = MutableState(id);
            s.currentIndex = index;
            ApplyState(id);
            emit ComboSelectionChanged(id, index);
        });
        control = captioned(combo);
        // The width is the field's; its caption keeps its natural width, never cut.
        if (options.width >= 0)
            control->setFixedWidth(options.width * 2 / 3);
        break;
    }
    case RibbonControlKind::Edit: {
        auto* edit = new QLineEdit;
        if (options.maxLength > 0)
            edit->setMaxLength(options.maxLength);
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            MutableState(id).text = text;
            ApplyState(id);
            emit EditTextChanged(id, text);
        });
        control = captioned(edit);
        // Width 0 is a real, present but invisible field.
        if (options.width >= 0)
            control->setFixedWidth(options.width * 2 / 3);
        break;
    }
    case RibbonControlKind::Label:
        control = new QLabel(parent);
        break;
    case RibbonControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(options.minimum, options.maximum);
        slider->setFixedWidth(80);
        const auto moved = [this, id](int position) {
            MutableState(id).position = position;
            ApplyState(id);
            emit SliderMoved(id, position);
        };
        connect(slider, &QSlider::sliderMoved, this, moved);
        // A track click, the keys and the wheel change the value without a move; the program's
        // own settings come with the slider's signals blocked, and a drag reported its moves.
        connect(slider, &QSlider::valueChanged, this, [this, id, slider, moved](int position) {
            if (!slider->isSliderDown() && State(id).position != position)
                moved(position);
        });
        control = captioned(slider);
        break;
    }
    }
    control->setObjectName(name);
    control->setProperty("vyraRibbonKind", int(kind));
    Register(id, kind, control, caption, options.manualUpdate);
    return control;
}

void RibbonBar::ApplyTo(int id, QWidget* control)
{
    ApplyTo(id, control, BoxOf(control));
}

void RibbonBar::ApplyTo(int id, QWidget* control, QWidget* box)
{
    const RibbonCommandState& s = State(id);
    QSignalBlocker block(control);
    box->setEnabled(s.enabled);
    control->setEnabled(s.enabled);
    // A state change sets every field again: a tooltip that stays is not set again (setting
    // one sends the control a change event even when the text is the same).
    const QString tip = s.tooltip.isEmpty() ? s.caption : s.tooltip;
    if (control->toolTip() != tip)
        control->setToolTip(tip);
    const auto iconIt = m_icons.find(id);
    if (auto* button = qobject_cast<QToolButton*>(control)) {
        button->setText(s.caption);
        button->setCheckable(s.checked);
        button->setChecked(s.checked);
        if (iconIt != m_icons.end())
            button->setIcon(iconIt->second);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setText(s.caption);
        check->setChecked(s.checked);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStringList current;
        for (int i = 0; i < combo->count(); ++i)
            current << combo->itemText(i);
        if (current != s.items) {
            combo->clear();
            combo->addItems(s.items);
        }
        combo->setCurrentIndex(s.currentIndex);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->text() != s.text)
            edit->setText(s.text);
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        slider->setValue(s.position);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(s.caption);
    }
    if (box != control) {
        if (auto* caption = box->findChild<QLabel*>(QStringLiteral("caption")))
            caption->setText(s.caption);
    }
    // Hidden by command, not by an invisible tab page: only the explicit state hides it.
    box->setVisible(s.visible);
}

} // namespace vyra
