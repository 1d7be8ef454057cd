/*
 * Lays out the pad, the zoom buttons and the preset list, and points them at one camera at a time.
 * SetCamera gives the buttons their channel and connection, enables them by the camera's
 * capability bits and starts a preset read when one is needed. The read runs on a worker thread
 * and its names come back through the UI thread to OnPresetsRead. The generation number ties the
 * two ends together: disabling the panel, forgetting the presets or starting another read raises
 * it, and an answer with an older number is dropped.
 */
#include "cameractl/PTZCtrlDlg.h"

#include "cameractl/PtzCalls.h"
#include "cameractl/fkPicture.h"
#include "controls/PTZButton.h"
#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "platform/core/Waits.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

constexpr int kCursor = 432;
constexpr int kPresetLabel = 1049;
constexpr int kPresetList = 1050;
constexpr int kZoomGroup = 1238;
constexpr int kStrPreset = 145;
constexpr int kPtzPanTilt = 8;
constexpr int kPtzZoom = 4;

} // namespace

// In the order the panel sets them up.
const std::array<CPTZCtrlDlg::PadButton, 9> CPTZCtrlDlg::kPad { {
    { 1041, "HOME", 571, 617, 616, 615, 41, 41, 55, 68 },
    { 1044, "RIGHT", 576, 632, 631, 630, 48, 41, 96, 68 },
    { 1043, "LEFT", 573, 623, 622, 621, 47, 41, 8, 68 },
    { 1042, "UP", 578, 638, 637, 636, 41, 48, 55, 20 },
    { 1045, "DOWN", 570, 614, 613, 612, 41, 47, 55, 109 },
    { 1053, "DOWN&LEFT", 572, 620, 619, 618, 48, 48, 7, 109 },
    { 1054, "DOWN&RIGHT", 575, 629, 628, 627, 48, 48, 96, 109 },
    { 1051, "UP&LEFT", 574, 626, 625, 624, 48, 48, 8, 20 },
    { 1052, "UP&RIGHT", 577, 635, 634, 633, 48, 48, 96, 20 },
} };

CPTZCtrlDlg::CPTZCtrlDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("317"));
    setMinimumSize(152, 200);
    for (size_t i = 0; i < kPad.size(); ++i) {
        const PadButton& b = kPad[i];
        auto* pic = new CfkPicture(this);
        pic->setObjectName(QString::number(b.id));
        PICTURE_PARAM param;
        param.parent = this;
        param.normalId = b.normal;
        param.hoverId = b.hover;
        param.disabledId = b.disabled;
        param.pressedId = b.pressed;
        // The string_view makes this a comparison of characters; comparing the bare pointers would
        // test addresses.
        param.transparent = std::string_view(b.command) == "LEFT" ? 1 : 0;
        param.style = 1 << 20;
        param.width = b.width;
        param.height = b.height;
        param.cursorId = kCursor;
        pic->Setup(param);
        pic->SetState(CfkPicture::Normal);
        pic->SetCommand(b.command);
        pic->move(b.x, b.y);
        pic->show();
        m_pad[i] = pic;
    }

    m_zoomGroup = new QGroupBox(this);
    m_zoomGroup->setObjectName(QString::number(kZoomGroup));
    m_zoomGroup->setGeometry(8, 160, 136, 36);
    auto makeZoom = [this](int id, int icon, const char* command) {
        auto* b = new CPTZButton(m_zoomGroup);
        b->setObjectName(QString::number(id));
        b->setIcon(QIcon(vyra::Resources::Bitmap(icon)));
        b->setIconSize(QSize(24, 24));
        b->setFlat(true);
        b->SetCommand(command);
        return b;
    };
    m_zoomIn = makeZoom(1046, 350, "ZOOM_IN");
    m_zoomOut = makeZoom(1047, 351, "ZOOM_OUT");
    m_hiddenButton = makeZoom(1048, 352, "");
    // Positions count from the group box, the buttons' parent: 28, 4 inside a box at 8, 160 is 36,
    // 164 in the panel.
    m_zoomIn->setGeometry(28, 4, 32, 28);
    m_zoomOut->setGeometry(76, 4, 32, 28);
    m_hiddenButton->hide();

    m_presetLabel = new QLabel(this);
    m_presetLabel->setObjectName(QString::number(kPresetLabel));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QString::number(kPresetList));
    m_presetLabel->setGeometry(8, 200, 50, 20);
    m_presets->setGeometry(60, 200, 84, 20);
    // Qt emits activated only for a choice by the user, so clearing and filling the list moves no
    // camera, and picking the current entry again still sends the command.
    connect(m_presets, &QComboBox::activated, this, &CPTZCtrlDlg::OnPresetChosen);
    ReloadString();
    // Under the pad: the camera's presets, one choice moves the camera there (the pad's centre
    // button sends it home).
    m_presets->setEnabled(false);
    // The preset row ends at 200 + 20 = 220, below the minimum height set at the start, so the
    // minimum is raised.
    setMinimumSize(152, 224);
}

CfkPicture* CPTZCtrlDlg::Picture(int id) const
{
    for (CfkPicture* p : m_pad)
        if (p->objectName() == QString::number(id))
            return p;
    return nullptr;
}

CPTZButton* CPTZCtrlDlg::ZoomButton(int id) const
{
    return id == 1046 ? m_zoomIn : id == 1047 ? m_zoomOut : id == 1048 ? m_hiddenButton : nullptr;
}

void CPTZCtrlDlg::ReloadString()
{
    m_presetLabel->setText(vyra::StringTable::Load(kStrPreset));
    update();
}

void CPTZCtrlDlg::SetCamera(CSiteInfo* camera)
{
    // No camera leaves the target, the buttons and the list as they are; EnableControls is the way
    // to grey them.
    if (!camera)
        return;
    const int channel = camera->IsDirectMode() ? 0 : camera->GetChannelIndex();
    const int connection = camera->GetConnectionID();
    // The preset list is asked of the camera only when the panel turns to another camera (or
    // connection): the task pane is told of the same camera again and again.
    const bool other = connection != m_nConnectionID || channel != m_nChannel
        || camera->GetFullID() != m_strDeviceKey;
    // The new target is stored only after the comparison above, which would otherwise find no
    // difference.
    m_nChannel = channel;
    m_nConnectionID = connection;
    m_strDeviceKey = camera->GetFullID();
    for (CfkPicture* p : m_pad)
        p->SetSite(m_nChannel, m_nConnectionID);
    m_zoomIn->SetSite(m_nChannel, m_nConnectionID);
    m_zoomOut->SetSite(m_nChannel, m_nConnectionID);
    // Pan/tilt and zoom are separate bits: 12 enables both, 8 the pad alone, 4 the zoom buttons
    // alone.
    const int bits = camera->GetPTZCap();
    for (CfkPicture* p : m_pad)
        p->EnableButton((bits & kPtzPanTilt) != 0);
    m_zoomIn->setEnabled((bits & kPtzZoom) != 0);
    m_zoomOut->setEnabled((bits & kPtzZoom) != 0);
    if ((bits & kPtzPanTilt) == 0) {
        // Without this, a late answer would refill and enable the list that is emptied here.
        DropPresetRead();
        m_presets->clear();
        m_presets->setEnabled(false);
    } else if (other || (m_presets->count() == 0 && !m_presetPending)) {
        // The same camera also gets here when its list is empty and no read is running, as after
        // EnableControls(false) dropped one halfway.
        RefreshPresets(camera);
    } else {
        // Picked again after an NVR or nothing: the list read for this camera is offered again.
        m_presets->setEnabled(m_presets->count() > 0 && !m_presetPending);
    }
}

void CPTZCtrlDlg::EnableControls(bool enable)
{
    // Disabled for an NVR or for nothing shown: the camera before is no longer the subject.
    if (!enable)
        DropPresetRead();
    // The capability bits are not consulted here; SetCamera is what applies them.
    for (CfkPicture* p : m_pad)
        p->EnableButton(enable);
    m_zoomIn->setEnabled(enable);
    m_zoomOut->setEnabled(enable);
    m_presets->setEnabled(enable && m_presets->count() > 0);
}

void CPTZCtrlDlg::ForgetPresets()
{
    DropPresetRead();
    m_presets->clear();
    m_presets->setEnabled(false);
}

void CPTZCtrlDlg::DropPresetRead()
{
    // A read still on its way belongs to the camera shown before: its answer is dropped, and
    // the next pick of a camera reads again.
    ++m_presetGeneration;
    m_presetPending = false;
}

void CPTZCtrlDlg::SetPresetReader(PresetReader reader)
{
    m_presetReader = std::move(reader);
}

CPTZCtrlDlg::~CPTZCtrlDlg()
{
    // Destroying a std::thread that is still joinable ends the program, so each one is joined,
    // even if that blocks the UI thread for a while. An answer posted meanwhile runs after the
    // panel is gone and finds its QPointer null.
    for (PresetRead& read : m_presetReads)
        if (read.thread.joinable())
            read.thread.join();
}

void CPTZCtrlDlg::RefreshPresets(CSiteInfo* camera)
{
    m_presets->clear();
    m_presets->setEnabled(false);
    // An answer still on its way belongs to the camera shown before: it is dropped.
    const int generation = ++m_presetGeneration;
    m_presetPending = false;
    if (!camera)
        return;
    // Channel and connection are read here on the UI thread, so the worker gets plain numbers and
    // never touches the camera object.
    const unsigned channel = camera->IsDirectMode() ? 0 : unsigned(camera->GetChannelIndex());
    const int id = camera->GetConnectionID();
    // The worker runs on its own copy of the reader, so SetPresetReader can replace the member
    // during a read.
    PresetReader reader = m_presetReader;
    if (!reader) {
        reader = [](int connection, unsigned ch) {
            QStringList names;
            ptz::RefreshPresets(connection, ch);
            const int count = ptz::PresetCount(connection, ch);
            for (int i = 0; i < count; ++i)
                names << ptz::PresetNameFromUtf8(ptz::PresetName(connection, ch, unsigned(i)));
            return names;
        };
    }
    // Reads that have ended are let go; the others are waited for when the panel goes.
    std::erase_if(m_presetReads, [](PresetRead& read) {
        if (!read.done->load())
            return false;
        // The flag is the worker's last step, so this join hardly waits. It is still needed, as
        // erasing a joinable thread would end the program.
        read.thread.join();
        return true;
    });
    m_presetPending = true;
    // The worker only carries this pointer along; it is tested and used in the posted call, on the
    // UI thread where the panel is destroyed.
    const QPointer<CPTZCtrlDlg> self(this);
    // The flag is shared because the worker writes it while its PresetRead entry may be moved
    // inside the vector.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([self, reader, id, channel, generation, done] {
        const QStringList names = reader(id, channel);
        vyra::PostToUiThread([self, generation, names] {
            if (self)
                self->OnPresetsRead(generation, names);
        });
        done->store(true);
    });
    m_presetReads.push_back(PresetRead { std::move(thread), std::move(done) });
}

void CPTZCtrlDlg::OnPresetsRead(int generation, const QStringList& names)
{
    ++m_presetAnswers;
    // If a read with number 5 is under way and the panel turns to another camera, the new read
    // gets 6. The answer 5 stops here and leaves the pending mark set, since 6 is still awaited.
    if (generation != m_presetGeneration)
        return;
    m_presetPending = false;
    m_presets->clear();
    m_presets->addItems(names);
    m_presets->setEnabled(!names.isEmpty());
}

void CPTZCtrlDlg::OnPresetChosen(int index)
{
    if (index < 0)
        return;
    // The preset is sent by its name, turned back into UTF-8, so its place in the list does not
    // matter to the engine.
    ptz::GoPreset(m_nConnectionID, unsigned(m_nChannel), vyra::ToUtf8(m_presets->itemText(index)));
}
