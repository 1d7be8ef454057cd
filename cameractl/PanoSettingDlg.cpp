/*
 * Edits one tile's dewarping settings while showing their effect on a temporary preview tile.
 * SetViewer must come before Open, which makes the preview and copies the real tile's settings
 * into members. The controls change those members and send them on through PushToPreview, while
 * mouse input goes to the preview tile's display settings and its engine. Only accept writes the
 * members to the real tile. A timer watches both tiles and rejects the dialog when either is lost,
 * and accept, reject, closing and destruction all end in Finish, which does its cleanup once.
 */
#include "cameractl/PanoSettingDlg.h"

#include "cameractl/Panorama.h"
#include "cameractl/Panorama_IMAY.h"
#include "cameractl/Panorama_IMV.h"
#include "cameractl/TileDewarper.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

using vyra::StringTable;

namespace {

// The preview frame: paints the preview tile's surface and hands the mouse to the dialog.
class PreviewFrame : public QWidget {
public:
    // The tile comes from a callback at each paint instead of a stored pointer, so a tile removed
    // in the meantime gives null and a black frame.
    PreviewFrame(CPanoSettingDlg* dialog, std::function<CViewerInfo*()> tile)
        : QWidget(dialog)
        , m_dialog(dialog)
        , m_tile(std::move(tile))
    {
        setObjectName(QStringLiteral("1212"));
        setMinimumSize(480, 340);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CViewerInfo* t = m_tile();
        // The surface is drawn only while the tile is bound to this widget. After a new grid has
        // unbound it, the frame stays black until FollowView moves the tile back.
        if (t && t->HasSurface() && t->GetWindow() == this)
            p.drawImage(0, 0, t->Surface());
        else
            p.fillRect(rect(), Qt::black);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            setFocus();
            m_dialog->PreviewPressed(e->position().toPoint());
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // The comparison is exact: with a second button held as well, the drag gets no moves.
        if (e->buttons() == Qt::LeftButton)
            m_dialog->PreviewMoved(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dialog->PreviewReleased();
    }
    void wheelEvent(QWheelEvent* e) override { m_dialog->PreviewWheel(e->angleDelta().y()); }

private:
    CPanoSettingDlg* m_dialog;
    std::function<CViewerInfo*()> m_tile;
};

QComboBox* List(QWidget* parent, int id)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    return list;
}

QLabel* Label(QWidget* parent, int id, int text)
{
    auto* label = new QLabel(StringTable::Load(text), parent);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

std::vector<CPanoSettingDlg::LensEntry> CPanoSettingDlg::LensList()
{
    std::vector<LensEntry> entries;
    // Lens types of kit 1 count from 1 in the order of LensNames, so the first name is 1 and the
    // second 2. Reordering the names would change which lens a stored number means.
    int lensType = 1;
    for (const QString& name : CPanorama_IMV::LensNames())
        entries.push_back({ name, 1, lensType++ });
    entries.push_back({ CPanorama_IMAY::LensName(), 2, CTileDewarper::kImayLensType });
    return entries;
}

CPanoSettingDlg::CPanoSettingDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("526"));
    setWindowTitle(QStringLiteral("Immervision Panomorph Setting"));
    // Closing leaves the object alive, so its getters still work afterwards and whoever made it
    // has to destroy it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* grid = new QGridLayout(this);
    m_enable = new QCheckBox(StringTable::Load(438), this);
    m_enable->setObjectName(QStringLiteral("1202"));
    m_lens = List(this, 1050);
    m_position = List(this, 1206);
    m_modeList = List(this, 1210);
    m_preview = new PreviewFrame(this, [this] { return PreviewTile(); });
    grid->addWidget(m_enable, 0, 0, 1, 2);
    grid->addWidget(Label(this, 1204, 448), 1, 0, 1, 2);
    grid->addWidget(m_lens, 2, 0, 1, 2);
    grid->addWidget(Label(this, 1214, 449), 3, 0, 1, 2);
    grid->addWidget(m_position, 4, 0, 1, 2);
    grid->addWidget(Label(this, 1208, 450), 5, 0, 1, 2);
    grid->addWidget(m_modeList, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, 8, 0);
    grid->addWidget(cancel, 8, 1);
    grid->addWidget(m_preview, 0, 2, 9, 1);
    grid->setColumnStretch(2, 1);
    connect(ok, &QPushButton::clicked, this, &CPanoSettingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPanoSettingDlg::reject);
    // The order matters: list index + 1 is the camera position, so string 447, the second entry,
    // is position 2. The mode list below maps to view types 1 to 3 in the same way.
    for (int id : { 445, 447, 446 })
        m_position->addItem(StringTable::Load(id));
    for (int id : { 442, 443, 444 })
        m_modeList->addItem(StringTable::Load(id));
    for (const LensEntry& e : LensList())
        m_lens->addItem(e.text);
    m_follow = new QTimer(this);
    m_follow->setInterval(100);
    connect(m_follow, &QTimer::timeout, this, &CPanoSettingDlg::FollowView);
}

CPanoSettingDlg::~CPanoSettingDlg()
{
    // Covers a dialog destroyed without having been closed. The viewer manager and the host's
    // callbacks must therefore outlive an unfinished dialog.
    Finish();
}

void CPanoSettingDlg::SetViewer(Host host, int mode, int cellIndex, const QString& viewerId)
{
    m_host = std::move(host);
    m_nMode = mode;
    m_nCellIndex = cellIndex;
    m_strViewerId = viewerId;
}

// Looks the tile up by id on each call, so no pointer is kept that a change of the grid could
// leave dangling.
CViewerInfo* CPanoSettingDlg::PreviewTile() const
{
    CViewerInfo* tile = nullptr;
    if (!m_host.viewers || m_strPreviewId.isEmpty()
        || !m_host.viewers->FindByUUID(m_strPreviewId, &tile))
        return nullptr;
    return tile;
}

bool CPanoSettingDlg::Open()
{
    if (m_nMode != 1 || !m_host.viewers)
        return false;
    CViewerInfo* real = nullptr;
    // The real tile is found by cell here but by viewer id in TileStillShown, so the two values
    // given to SetViewer must describe the same tile.
    if (!m_host.viewers->FindByCellIndex(m_nCellIndex, &real) || !real)
        return false;
    const CViewerDisplaySettings r = real->Display();
    // The frame may not have a usable size yet, so each side is raised to at least 2 pixels.
    if (!m_host.viewers->AddViewer(kPreviewCell, m_preview, real->GetDeviceID(),
            std::max(m_preview->width(), 2), std::max(m_preview->height(), 2), &m_strPreviewId,
            false, r.Rotation, r.Name, true))
        return false;
    m_strDeviceKey = real->GetDeviceID();
    m_follow->start();
    m_bEnable = r.PanoEnabled;
    m_nLensType = r.PanoLensType;
    m_nKitType = r.PanoSdkType;
    m_nCameraPosition = r.PanoCamPos;
    m_nViewType = r.PanoDisplayMode;
    m_displayTypes = r.DisplayTypes;
    m_host.viewers->SetPanoramaSettings(kPreviewCell, m_bEnable, m_nKitType, m_nCameraPosition,
        m_nViewType, m_nLensType, m_displayTypes, r.PanoText);

    QSignalBlocker b1(m_enable), b2(m_lens), b3(m_position), b4(m_modeList);
    m_enable->setChecked(m_bEnable);
    const std::vector<LensEntry> lenses = LensList();
    // A kit and lens pair that is not in the list shows the first entry.
    int lensIndex = 0;
    for (size_t i = 0; i < lenses.size(); ++i)
        if (lenses[i].kitType == m_nKitType && lenses[i].lensType == m_nLensType)
            lensIndex = int(i);
    m_lens->setCurrentIndex(lensIndex);
    // Lens type 0 matches no entry of kit 1. The type itself stays 0 until OnEnable or OnLens
    // takes the pair from the list, so picking the first entry still counts as a change from 0 to
    // 1.
    if (m_nLensType == 0)
        m_nKitType = 1;
    // Positions and view types run from 1 to 3, and the lists need them less one. A position of 0
    // becomes 1 and selects index 0; a view type of 0 becomes 2 (QUAD) and selects index 1.
    if (m_nCameraPosition < 1 || m_nCameraPosition > 3)
        m_nCameraPosition = 1;
    m_position->setCurrentIndex(m_nCameraPosition - 1);
    if (m_nViewType < 1 || m_nViewType > 3)
        m_nViewType = 2;
    m_modeList->setCurrentIndex(m_nViewType - 1);
    // clicked and activated come from the user's actions, not from setChecked or setCurrentIndex,
    // so filling the controls runs no handler. UniqueConnection keeps a repeated Open from
    // connecting a handler twice.
    connect(m_enable, &QCheckBox::clicked, this, &CPanoSettingDlg::OnEnable, Qt::UniqueConnection);
    connect(m_lens, &QComboBox::activated, this, &CPanoSettingDlg::OnLens, Qt::UniqueConnection);
    connect(m_position, &QComboBox::activated, this, &CPanoSettingDlg::OnPosition,
        Qt::UniqueConnection);
    connect(
        m_modeList, &QComboBox::activated, this, &CPanoSettingDlg::OnMode, Qt::UniqueConnection);
    return true;
}

CViewerInfo* CPanoSettingDlg::TileStillShown() const
{
    if (m_bFinished || m_nMode != 1 || !m_host.viewers || !PreviewTile())
        return nullptr;
    CViewerInfo* real = nullptr;
    // Finding the id is not enough: the tile may have been given another camera, which the device
    // key reveals.
    if (!m_host.viewers->FindByUUID(m_strViewerId, &real) || !real
        || real->GetDeviceID() != m_strDeviceKey)
        return nullptr;
    return real;
}

void CPanoSettingDlg::FollowView()
{
    if (m_bFinished || m_nMode != 1 || !m_host.viewers)
        return;
    // The tile this dialog sets went with the view (another tab, a layout shown, its cell given
    // another camera), or the preview went with it: nothing is left to set.
    if (!TileStillShown()) {
        // reject() runs Finish, which stops this timer and removes the preview, so nothing below
        // may run after it.
        reject();
        return;
    }
    // Not null here, since TileStillShown also requires the preview tile.
    CViewerInfo* preview = PreviewTile();
    // A new grid let go of the drawing of every tile, the preview's too: it draws here again.
    if (preview->GetWindow() != m_preview)
        m_host.viewers->MoveViewer(m_strPreviewId, kPreviewCell, m_preview,
            std::max(m_preview->width(), 2), std::max(m_preview->height(), 2));
}

// Sends the whole set of settings each time, so a handler has to update its member before calling
// this.
void CPanoSettingDlg::PushToPreview()
{
    if (m_nMode != 1 || !m_host.viewers)
        return;
    const QString none[3];
    m_host.viewers->SetPanoramaSettings(kPreviewCell, m_bEnable, m_nKitType, m_nCameraPosition,
        m_nViewType, m_nLensType, m_displayTypes, none);
}

void CPanoSettingDlg::OnEnable()
{
    const bool on = m_enable->isChecked();
    if (on == m_bEnable)
        return;
    m_bEnable = on;
    // The kit follows the lens shown in the list, as a lens choice does.
    const std::vector<LensEntry> lenses = LensList();
    const int index = m_lens->currentIndex();
    if (index >= 0 && size_t(index) < lenses.size()) {
        m_nKitType = lenses[size_t(index)].kitType;
        m_nLensType = lenses[size_t(index)].lensType;
    }
    PushToPreview();
}

void CPanoSettingDlg::OnLens(int index)
{
    const std::vector<LensEntry> lenses = LensList();
    if (index < 0 || size_t(index) >= lenses.size())
        return;
    const LensEntry& e = lenses[size_t(index)];
    if (e.kitType == m_nKitType && e.lensType == m_nLensType)
        return;
    m_nKitType = e.kitType;
    m_nLensType = e.lensType;
    PushToPreview();
}

void CPanoSettingDlg::OnPosition(int index)
{
    // activated also fires when the entry already shown is picked again; an equal value is dropped
    // so that the preview is not set anew.
    if (index + 1 == m_nCameraPosition)
        return;
    m_nCameraPosition = index + 1;
    PushToPreview();
}

void CPanoSettingDlg::OnMode(int index)
{
    if (index + 1 == m_nViewType)
        return;
    m_nViewType = index + 1;
    PushToPreview();
}

void CPanoSettingDlg::PreviewPressed(const QPoint& at)
{
    CViewerInfo* tile = PreviewTile();
    if (!tile)
        return;
    // With the mouse grabbed, moves and the release arrive even when the pointer leaves the frame.
    // PreviewReleased has to undo this.
    m_preview->grabMouse();
    m_bDragging = true;
    m_down = at;
    tile->Display().MoveActive = true;
    if (CPanorama* engine = m_host.engineOf ? m_host.engineOf(*tile) : nullptr)
        engine->HitTest(at.x(), at.y(), m_preview->width(), m_preview->height());
}

void CPanoSettingDlg::PreviewMoved(const QPoint& at)
{
    CViewerInfo* tile = PreviewTile();
    if (!tile || !m_bDragging)
        return;
    // The steps are offsets from the press point, not from the last move: pressed at x = 100, a
    // move to 130 gives PanStep 30 and a further move to 140 gives 40.
    tile->Display().PanStep = float(at.x() - m_down.x());
    tile->Display().TiltStep = float(at.y() - m_down.y());
    m_bPositionsChanged = true;
}

void CPanoSettingDlg::PreviewReleased()
{
    // Done before the tile is looked up, so the grab ends even if the preview vanished during the
    // drag.
    m_preview->releaseMouse();
    m_bDragging = false;
    m_down = QPoint();
    CViewerInfo* tile = PreviewTile();
    if (!tile)
        return;
    tile->Display().MoveActive = false;
    tile->Display().PanStep = 0;
    tile->Display().TiltStep = 0;
    // Reads the positions reached by the drag into m_displayTypes, the copy that accept writes to
    // the real tile.
    if (CPanorama* engine = m_host.engineOf ? m_host.engineOf(*tile) : nullptr)
        engine->GetViewPositions(&m_displayTypes);
}

void CPanoSettingDlg::PreviewWheel(int delta)
{
    CViewerInfo* tile = PreviewTile();
    if (!tile)
        return;
    tile->Display().ZoomPending = true;
    // The zoom is left in the tile as a pending request. The delta is narrowed to 16 bits and
    // keeps its sign, so -120 stays -120.
    tile->Display().PendingZoom = float(int16_t(delta));
    if (CPanorama* engine = m_host.engineOf ? m_host.engineOf(*tile) : nullptr)
        engine->GetViewPositions(&m_displayTypes);
    m_bPositionsChanged = true;
}

void CPanoSettingDlg::accept()
{
    // The settings are for the camera the dialog was opened for: when its tile has left it
    // since the last look (OK pressed before the next one, or queued behind the change), they
    // reach no other camera and the dialog ends as Cancel does.
    if (m_nMode == 1 && !TileStillShown()) {
        reject();
        return;
    }
    // In a mode other than 1 this gives null, so nothing is written and the dialog simply closes.
    if (CViewerInfo* real = TileStillShown()) {
        CViewerDisplaySettings& d = real->Display();
        d.PanoEnabled = m_bEnable;
        d.PanoSdkType = m_nKitType;
        d.PanoLensType = m_nLensType;
        d.PanoCamPos = m_nCameraPosition;
        d.PanoDisplayMode = m_nViewType;
        d.DisplayTypes = m_displayTypes;
        // The flag is only ever raised here, so a change already marked on the tile is not lost
        // when this dialog moved nothing.
        if (m_bPositionsChanged)
            d.DisplayTypesChanged = true;
    }
    // Runs before the base class announces the result, so the preview is already gone when slots
    // connected to the dialog's signals run.
    Finish();
    QDialog::accept();
}

void CPanoSettingDlg::reject()
{
    Finish();
    QDialog::reject();
}

void CPanoSettingDlg::closeEvent(QCloseEvent* event)
{
    // If the base class calls reject() while closing, the second Finish returns at once.
    Finish();
    QDialog::closeEvent(event);
}

void CPanoSettingDlg::Finish()
{
    if (m_bFinished)
        return;
    // Set before the host's callbacks run, so a call that comes back into the dialog finds it
    // finished.
    m_bFinished = true;
    m_follow->stop();
    if (m_nMode != 1 || !m_host.viewers || m_strPreviewId.isEmpty())
        return;
    CPanorama* engine = nullptr;
    // The engine is looked up through the tile, so this must precede RemoveViewer. The result may
    // be null, and releaseEngine is called with it all the same.
    if (CViewerInfo* tile = PreviewTile())
        engine = m_host.engineOf ? m_host.engineOf(*tile) : nullptr;
    m_host.viewers->RemoveViewer(m_strPreviewId);
    if (m_host.releaseEngine)
        m_host.releaseEngine(engine);
    // Comes after the removal, so the preview no longer counts when the owner checks whether a
    // tile still shows the device.
    if (m_host.previewGone)
        m_host.previewGone(m_strDeviceKey);
}
