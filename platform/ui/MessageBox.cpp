#include "platform/ui/MessageBox.h"

#include "platform/core/Text.h"
#include "platform/core/Waits.h"
#include "platform/ui/StringTable.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <cstdio>
#include <mutex>
#include <vector>

namespace vyra {

namespace {

struct AutoState {
    std::mutex mutex;
    bool initialised = false;
    int answer = 0;
    bool printToStderr = false;
    QStringList shown;
};

AutoState& State()
{
    static auto* state = new AutoState();
    return *state;
}

// Caller holds the mutex.
void InitFromEnvironment(AutoState& s)
{
    if (s.initialised)
        return;
    s.initialised = true;
    const QByteArray env = qgetenv("VYRA_MESSAGEBOX_AUTOANSWER");
    if (!env.isEmpty()) {
        s.answer = AtoI(std::string_view(env.constData(), static_cast<size_t>(env.size())));
        if (s.answer <= 0)
            s.answer = IDOK;
        s.printToStderr = true;
    }
}

// What a title bar needs besides the title's text: the window icon, the three buttons and the
// gaps between them.
constexpr int kTitleBarRoom = 160;

// A window manager cuts a title that is wider than its window down to "…": a short text would
// leave a box without a readable title. The box is kept as wide as its title needs.
void FitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

struct ButtonMap {
    QMessageBox::StandardButton button;
    int answer;
};

// The answer of a box that closed (or went) without a button: what Escape gives on Windows.
int ClosedAnswer(const std::vector<ButtonMap>& buttons)
{
    for (const auto& b : buttons) {
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    }
    return buttons.size() == 2 && buttons[1].answer == IDNO ? IDNO : buttons.front().answer;
}

// The box on the heap: its parent may be deleted while the box's loop runs (a close of the
// window), and a child on the caller's stack would then be freed by its parent.
QMessageBox* MakeBox(QWidget* parent, const QString& text, int type, const QString& caption,
    std::vector<ButtonMap>& buttons)
{
    auto* box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
    FitTitle(*box);
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        buttons = { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY },
            { QMessageBox::Ignore, IDIGNORE } };
        break;
    case MB_YESNOCANCEL:
        buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO },
            { QMessageBox::Cancel, IDCANCEL } };
        break;
    case MB_YESNO:
        buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
        break;
    case MB_RETRYCANCEL:
        buttons = { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
        break;
    default:
        buttons = { { QMessageBox::Ok, IDOK } };
        break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons)
        all |= b.button;
    box->setStandardButtons(all);
    const size_t def = static_cast<size_t>((type >> 8) & 0x3);
    if (def < buttons.size())
        box->setDefaultButton(buttons[def].button);
    return box;
}

int ShowOnUiThread(QWidget* parent, const QString& text, int type, const QString& caption)
{
    std::vector<ButtonMap> buttons;
    QPointer<QMessageBox> box = MakeBox(parent, text, type, caption, buttons);
    // Under the hostile-wait switch the deletions run inside the box's loop too, as a close
    // of the window while the box is open would make them.
    if (HostileWaits())
        QTimer::singleShot(0, box.data(), [] { HostileWaitPoint(); });
    const int result = box->exec();
    if (!box)
        return ClosedAnswer(buttons); // went with its parent
    const auto clicked = static_cast<QMessageBox::StandardButton>(result);
    delete box.data();
    for (const auto& b : buttons) {
        if (b.button == clicked)
            return b.answer;
    }
    return ClosedAnswer(buttons);
}

// Auto-answered under the hostile-wait switch: the box is made as it would be shown, and the
// deletions run while it exists, so a box that its parent's deletion would free is caught.
void HostileAutoAnswer(QWidget* parent, const QString& text, int type, const QString& caption)
{
    std::vector<ButtonMap> buttons;
    QPointer<QMessageBox> box = MakeBox(parent, text, type, caption, buttons);
    HostileWaitPoint();
    delete box.data();
}

} // namespace

int MessageBox::Show(QWidget* parent, const QString& text, int type, const QString& caption)
{
    // The box is a modal loop: the caller meets what ran meanwhile (also when tests answer it).
    struct AfterLoop {
        ~AfterLoop() { HostileWaitPoint(); }
    } afterLoop;
    int autoAnswer = 0;
    {
        AutoState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        InitFromEnvironment(s);
        autoAnswer = s.answer;
        if (autoAnswer != 0) {
            s.shown.append(text);
            if (s.printToStderr) {
                const QByteArray line = "MessageBox: " + text.toUtf8() + "\n";
                std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
                std::fflush(stderr);
            }
        }
    }
    if (autoAnswer != 0) {
        if (HostileWaits() && IsUiThread())
            HostileAutoAnswer(parent, text, type, caption);
        return autoAnswer;
    }
    if (IsUiThread())
        return ShowOnUiThread(parent, text, type, caption);
    // Widgets live on the UI thread; a worker asks it and waits. The parent may have gone.
    QPointer<QWidget> guardedParent(parent);
    int answer = IDCANCEL;
    CallOnUiThread([&] { answer = ShowOnUiThread(guardedParent.data(), text, type, caption); });
    return answer;
}

int MessageBox::ShowId(QWidget* parent, int stringId, int type)
{
    return Show(parent, StringTable::Load(stringId), type);
}

void MessageBox::SetAutoAnswer(int answer)
{
    AutoState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    InitFromEnvironment(s);
    s.answer = answer;
}

int MessageBox::AutoAnswer()
{
    AutoState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    InitFromEnvironment(s);
    return s.answer;
}

QStringList MessageBox::ShownTexts()
{
    AutoState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.shown;
}

void MessageBox::ClearShownTexts()
{
    AutoState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shown.clear();
}

} // namespace vyra
